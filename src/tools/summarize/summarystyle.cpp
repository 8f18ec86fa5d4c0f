/*
 * Lists the summary styles and gives their stored names and on-screen texts. Stored names go
 * through the enum helpers in both directions and do not depend on the language. Titles and
 * descriptions are looked up in the installed translations at every call, so a caller has to ask
 * again after a language change.
 */
#include "tools/summarize/summarystyle.h"

#include "core/enumname.h"

#include <QCoreApplication>

namespace velmora {

QList<SummaryStyle> allSummaryStyles() {
    return {SummaryStyle::KeyPoints, SummaryStyle::Short};
}

QString toString(SummaryStyle style) {
    return enumName(style);
}

std::optional<SummaryStyle> summaryStyleFromString(const QString &raw) {
    return enumFromName<SummaryStyle>(raw);
}

QString title(SummaryStyle style) {
    switch (style) {
    case SummaryStyle::KeyPoints:
        return QCoreApplication::translate("Summarize", "Key points", "Summary style pill and result note");
    case SummaryStyle::Short:
        return QCoreApplication::translate("Summarize", "Short",
                                           "Summary style pill and result note: one short paragraph");
    }
    // Reached only by a value outside the enumerators, such as a cast from an unrelated int.
    return {};
}

QString emptyDescription(SummaryStyle style) {
    switch (style) {
    case SummaryStyle::KeyPoints:
        return QCoreApplication::translate("Summarize", "The main points as short bullets, most important first.",
                                           "Empty summary pane: what Key points makes");
    case SummaryStyle::Short:
        return QCoreApplication::translate("Summarize", "One short paragraph that leads with the main point.",
                                           "Empty summary pane: what Short makes");
    }
    return {};
}

} // namespace velmora
