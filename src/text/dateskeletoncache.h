#pragma once

#include "text/dateskeleton.h"

#include <QLocale>

#include <map>
#include <string_view>

namespace velmora {

// The date formatters of one list, one per skeleton, each made the first time it is asked for.
// Making a formatter loads the locale's date names, which costs more than writing a few dozen
// dates with it, and a list may hold tens of thousands of rows.
class DateSkeletonCache {
public:
    explicit DateSkeletonCache(const QLocale &locale) : m_locale(locale) {}

    // skeleton must outlive the cache (a string literal).
    const DateSkeleton &operator[](const char *skeleton) {
        auto found = m_skeletons.find(skeleton);
        if (found == m_skeletons.end())
            found = m_skeletons.emplace(skeleton, DateSkeleton(skeleton, m_locale)).first;
        return found->second;
    }

private:
    QLocale m_locale;
    std::map<std::string_view, DateSkeleton> m_skeletons;
};

} // namespace velmora
