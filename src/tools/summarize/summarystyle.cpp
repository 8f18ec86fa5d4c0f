#include "tools/summarize/summarystyle.h"

#include <QCoreApplication>

namespace velmora {

QList<SummaryStyle> allSummaryStyles() {
    return {SummaryStyle::KeyPoints, SummaryStyle::Short};
}

QString toString(SummaryStyle style) {
    switch (style) {
    case SummaryStyle::KeyPoints: return QStringLiteral("keyPoints");
    case SummaryStyle::Short: return QStringLiteral("short");
    }
    return {};
}

std::optional<SummaryStyle> summaryStyleFromString(const QString &raw) {
    for (SummaryStyle style : allSummaryStyles())
        if (toString(style) == raw)
            return style;
    return std::nullopt;
}

QString title(SummaryStyle style) {
    switch (style) {
    case SummaryStyle::KeyPoints:
        return QCoreApplication::translate("Summarize", "Key points", "Summary style pill and result note");
    case SummaryStyle::Short:
        return QCoreApplication::translate("Summarize", "Short",
                                           "Summary style pill and result note: one short paragraph");
    }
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
