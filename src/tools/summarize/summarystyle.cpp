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
        return QCoreApplication::translate("Summarize", "Key points", "Summary style: a list of bullet points");
    case SummaryStyle::Short:
        return QCoreApplication::translate("Summarize", "Short", "Summary style: one short paragraph");
    }
    return {};
}

} // namespace velmora
