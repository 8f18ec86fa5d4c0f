/*
 * Checks how a settings section draws dividers between its visible rows, and how its heading,
 * trailing widget and footer depend on what it is given.
 */
#include "settings/settingssection.h"

#include "ui/toolpageheader.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;

TEST(SettingsSectionTest, EveryVisibleRowButTheFirstCarriesADivider) {
    SettingsSection section(QStringLiteral("Cleanup"));
    QList<QWidget *> rows;
    for (int i = 0; i < 3; ++i) {
        rows.append(new QLabel(QString::number(i)));
        section.addRow(rows.last());
    }
    section.show();
    // Of three visible rows the second and third are divided. Hiding the first passes its place to
    // the second, leaving only the third.
    EXPECT_EQ(section.dividedRows(), (QList<QWidget *>{rows[1], rows[2]}));
    rows[0]->hide(); // the first visible row then has none
    EXPECT_EQ(section.dividedRows(), (QList<QWidget *>{rows[2]}));
    rows[2]->hide();
    EXPECT_TRUE(section.dividedRows().isEmpty());
}

TEST(SettingsSectionTest, UntitledSectionShowsNoHeadingNorTrailing) {
    auto *trailing = new QLabel(QStringLiteral("Reset"));
    SettingsSection section(std::nullopt, trailing);
    section.show();
    EXPECT_EQ(section.heading(), nullptr);
    // The section itself is on screen by now, so the label is hidden by the section's own choice.
    EXPECT_FALSE(trailing->isVisible());

    SettingsSection titled(QStringLiteral("Memory"));
    EXPECT_NE(titled.heading(), nullptr);
    EXPECT_FALSE(titled.footer());
    titled.setFooter(QStringLiteral("A footer note"));
    EXPECT_EQ(titled.footer(), QStringLiteral("A footer note"));
    titled.setFooter(std::nullopt);
    EXPECT_FALSE(titled.footer());
}
