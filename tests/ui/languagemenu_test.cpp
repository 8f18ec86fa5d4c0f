/*
 * Opens the menus that LanguageMenu builds, triggers their actions and checks what is reported
 * through the selected signal. Picking a language only reports it: the selection stays as it was
 * until setSelection is called, and each call of createMenu builds a menu from the current
 * selection. The later tests leave the menus aside and check the widget itself, meaning its size
 * hints, its chevron and how it is painted. No menu is ever popped up on screen.
 */
#include "ui/languagemenu.h"

#include "ui/environment.h"

#include <QActionGroup>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

// What a test compares of a menu entry. The defaulted operator== lets a whole menu be checked in
// one EXPECT_EQ, order included.
struct Item {
    QString title;
    bool checked;
    bool separator;
    bool operator==(const Item &) const = default;
};

// Gives null when no entry has the title. The callers use the result unchecked, so a title must
// match the menu's text exactly.
QAction *menuItemTitled(const QMenu &menu, const QString &title) {
    for (QAction *action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// Two languages as a Japanese and English tool offers them.
QList<LanguageMenu::Choice> twoLanguages() {
    return {{QStringLiteral("ja"), QString::fromUtf8("日本語")}, {QStringLiteral("en"), QStringLiteral("English")}};
}

QList<Item> itemsOf(QMenu &menu) {
    QList<Item> items;
    for (QAction *action : menu.actions())
        items.append({action->text(), action->isChecked(), action->isSeparator()});
    return items;
}

} // namespace

TEST(LanguageMenuTest, TheSourceMenuOffersDetectionFirstAndReportsPicksWithoutCheckingThem) {
    // No selection has been set, which in a menu with a detection entry means that detection is
    // chosen, so that entry starts out checked.
    LanguageMenu menu(&twoLanguages, QStringLiteral("Detect language"));
    QSignalSpy picked(&menu, &LanguageMenu::selected);
    // The caller owns the menu that createMenu returns, hence the unique_ptr.
    std::unique_ptr<QMenu> shown(menu.createMenu());
    EXPECT_EQ(itemsOf(*shown), (QList<Item>{{"Detect language", true, false},
                                            {"", false, true},
                                            {QString::fromUtf8("日本語"), false, false},
                                            {"English", false, false}}));
    menuItemTitled(*shown, "English")->trigger();
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.at(0).at(0).value<std::optional<QString>>(), QStringLiteral("en"));
    // The caller owns the selection: nothing moved until it sets one.
    EXPECT_EQ(menu.selection(), std::nullopt);
    // The first menu's own marks moved when English was triggered, so a newly built one is needed
    // to see that the selection did not.
    std::unique_ptr<QMenu> again(menu.createMenu());
    EXPECT_TRUE(menuItemTitled(*again, "Detect language")->isChecked());

    menuItemTitled(*again, "Detect language")->trigger();
    ASSERT_EQ(picked.size(), 2);
    // Picking detection is reported as an empty optional, not as an empty string.
    EXPECT_EQ(picked.at(1).at(0).value<std::optional<QString>>(), std::nullopt);
}

TEST(LanguageMenuTest, TheTargetMenuHasTheTwoLanguagesAndPickingTheCheckedOneReportsItAgain) {
    LanguageMenu menu(&twoLanguages);
    menu.setSelection(QStringLiteral("ja"));
    QSignalSpy picked(&menu, &LanguageMenu::selected);
    std::unique_ptr<QMenu> shown(menu.createMenu());
    EXPECT_EQ(itemsOf(*shown), (QList<Item>{{QString::fromUtf8("日本語"), true, false}, {"English", false, false}}));
    // Japanese is already checked, so triggering it toggles nothing. The report must therefore not
    // depend on a change of the check mark.
    menuItemTitled(*shown, QString::fromUtf8("日本語"))->trigger();
    menuItemTitled(*shown, QString::fromUtf8("日本語"))->trigger();
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked.at(1).at(0).value<std::optional<QString>>(), QStringLiteral("ja"));
}

TEST(LanguageMenuTest, EveryChoiceOfAMenuBelongsToOneExclusiveGroupSoItShowsRadioMarks) {
    // Runs once with a detection entry and once without, since that entry has to share the group
    // with the languages.
    for (const std::optional<QString> &detect :
         {std::optional<QString>(QStringLiteral("Detect language")), std::optional<QString>()}) {
        LanguageMenu menu(&twoLanguages, detect);
        std::unique_ptr<QMenu> shown(menu.createMenu());
        QActionGroup *group = nullptr;
        for (QAction *action : shown->actions()) {
            if (action->isSeparator())
                continue;
            ASSERT_TRUE(action->actionGroup()) << action->text().toStdString();
            EXPECT_TRUE(action->actionGroup()->isExclusive());
            // The first entry has nothing to be compared with; each later one must have the same
            // group as the entry before it.
            if (group) {
                EXPECT_EQ(action->actionGroup(), group) << action->text().toStdString();
            }
            group = action->actionGroup();
        }
        ASSERT_TRUE(group);
        // The group, not the caller, unchecks the other choices when one is picked.
        menuItemTitled(*shown, "English")->trigger();
        EXPECT_EQ(group->checkedAction(), menuItemTitled(*shown, "English"));
    }
}

TEST(LanguageMenuTest, OnlyACompressingHeaderLetsTheTitleShrink) {
    QWidget header;
    auto *menu = new LanguageMenu(&twoLanguages, std::nullopt, &header);
    menu->setTitle(QStringLiteral("A rather long language title (detected)"));
    // Without the environment setting the title may not shrink at all, so the least size equals
    // the preferred one.
    EXPECT_EQ(menu->minimumSizeHint(), menu->sizeHint());
    Environment::setCompressesHeaderOptions(&header, true);
    // The title is made long so that the text takes up most of the preferred width; less than half
    // of it can be reached only by letting the title shrink.
    EXPECT_LT(menu->minimumSizeHint().width(), menu->sizeHint().width() / 2);
    EXPECT_EQ(menu->minimumSizeHint().height(), menu->sizeHint().height());
}

TEST(LanguageMenuTest, TheChevronGrowsWithTheTextSize) {
    const std::pair<TextSize, int> cases[] = {
        {TextSize::Standard, 10}, {TextSize::Large, 12}, {TextSize::Larger, 13}, {TextSize::Largest, 15}};
    for (const auto &[size, points] : cases) {
        QWidget root;
        auto *menu = new LanguageMenu(&twoLanguages, std::nullopt, &root);
        // Set on the parent after the menu exists, so the menu has to pick up the size from its
        // surroundings.
        Environment::setTextSize(&root, size);
        EXPECT_EQ(menu->chevronPointSize(), points) << toString(size).toStdString();
    }
}

// A menu that cannot be used now is drawn faded: its darkest ink is lighter than when enabled.
TEST(LanguageMenuTest, ADisabledMenuIsDrawnFaded) {
    LanguageMenu menu(&twoLanguages);
    menu.setTitle(QStringLiteral("English"));
    menu.resize(menu.sizeHint());
    // Paints the widget on white and returns its darkest grey value, from 0 for black to 255 when
    // nothing darker than white was drawn.
    const auto darkest = [&] {
        QImage image(menu.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        menu.render(&image);
        int least = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                least = std::min(least, qGray(image.pixel(x, y)));
        return least;
    };
    const int enabled = darkest();
    menu.setEnabled(false);
    const int disabled = darkest();
    // This limit makes sure that dark ink was found at all; otherwise the comparison below could
    // say nothing about fading.
    EXPECT_LT(enabled, 100);
    EXPECT_GT(disabled, enabled + 60);
}
