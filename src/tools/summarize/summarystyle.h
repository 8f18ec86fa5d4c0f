#pragma once

// The two forms a summary takes. The raw values ("keyPoints", "short") are the stored form in
// drafts and measurements.

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

// Gives the enumerators their stored and logged names (core/enumname.h).
struct SummaryStyleNames {
    Q_GADGET
public:
    enum class SummaryStyle { KeyPoints, Short };
    Q_ENUM(SummaryStyle)
};
using SummaryStyle = SummaryStyleNames::SummaryStyle;

// Key points, short: the order of the style pills.
QList<SummaryStyle> allSummaryStyles();
QString toString(SummaryStyle style);
// None for any other string.
std::optional<SummaryStyle> summaryStyleFromString(const QString &raw);
// The style's name ("Key points"), in the in-app language.
QString title(SummaryStyle style);
// What the style makes, for the empty summary pane, in the in-app language.
QString emptyDescription(SummaryStyle style);

} // namespace velmora
