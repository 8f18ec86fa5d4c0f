#pragma once

#include "library/history.h"
#include "workspace/feature.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace velmora {

// A History run as the text of a new Markdown note: a title naming the tool and when it ran,
// then its input and its newest non-empty result, each under its section's title.
namespace HistoryEntryNote {

// None when there is nothing to save: no titles (a tool without sections), or neither an input
// text (where the tool shows one) nor a non-empty result. toolName is the tool's name in the
// interface language; dates are written in formattingLocale.
std::optional<QString> text(const QString &toolName, const QDateTime &createdAt, const HistoryEntryDetail &detail,
                            const std::optional<EntrySectionLabels> &labels, const QLocale &formattingLocale);

// Whether text() gives a note, without writing it (a run's output can be megabytes long).
bool hasText(const HistoryEntryDetail &detail, const std::optional<EntrySectionLabels> &labels);

} // namespace HistoryEntryNote
} // namespace velmora
