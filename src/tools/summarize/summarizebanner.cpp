/*
 * Looks up the banner's two strings in the "Summarize" translation table on each call and stores
 * neither, so a later call follows the language then installed.
 */
#include "tools/summarize/summarizebanner.h"

#include <QCoreApplication>

namespace velmora {

QString SummarizeBanner::message() {
    return QCoreApplication::translate("Summarize", "Summarize needs the writing model.",
                                       "Banner on the Summarize page");
}

QString SummarizeBanner::link() {
    return QCoreApplication::translate("Summarize", "Download in Settings", "Banner link to Settings > Models");
}

} // namespace velmora
