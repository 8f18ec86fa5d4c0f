/*
 * Keeps two independent tables of view makers by page, one for page views and one for title-bar
 * list buttons; a lookup without a maker gives null.
 */
#include "app/apppages.h"

namespace velmora {

void AppPages::add(const WorkspacePage &page, Maker make) {
    m_makers.emplace(page, std::move(make));
}

QWidget *AppPages::createPage(const WorkspacePage &page, QWidget *parent) {
    const auto maker = m_makers.constFind(page);
    return maker == m_makers.constEnd() ? nullptr : (*maker)(parent);
}

void AppPages::addListToggle(const WorkspacePage &page, Maker make) {
    // Registering a page twice keeps the later maker, since QHash::emplace overwrites.
    m_listToggles.emplace(page, std::move(make));
}

QWidget *AppPages::createListToggle(const WorkspacePage &page, QWidget *parent) {
    const auto maker = m_listToggles.constFind(page);
    return maker == m_listToggles.constEnd() ? nullptr : (*maker)(parent);
}

} // namespace velmora
