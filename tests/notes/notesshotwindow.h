#pragma once

// What the Notes screenshot programs share: a window in the light scheme at a text size, shown
// and active, the pass over both interface languages at the standard and the largest size, and
// saving a window once its loads, layouts and animations are over. Not a test: the programs
// write PNG files for a person to look at.

#include "support/testsupport.h"
#include "ui/environment.h"
#include "ui/textsize.h"

#include <QApplication>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>

namespace velmora::test {

// Lets loads, layouts and animations finish.
inline void letSettle(int ms = 300) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Saves the widget as it stands now, and prints where it went.
inline void saveGrabNow(QWidget &widget, const QString &path) {
    widget.grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

// Saves the widget as it stands once settled.
inline void saveGrab(QWidget &widget, const QString &path) {
    letSettle();
    saveGrabNow(widget, path);
}

// A window in the light scheme at a text size.
class LightWindow : public QWidget {
public:
    LightWindow(TextSize size, QSize area) {
        Environment::applyAppearance(this, ColorScheme::Light);
        Environment::setTextSize(this, size);
        setAutoFillBackground(true);
        setPalette(Environment::paletteFor(ColorScheme::Light));
        resize(area);
    }
    // Shows the window as the active one, with the content (if any) filling it.
    void present(QWidget *content = nullptr) {
        if (content)
            content->setGeometry(rect());
        show();
        activateWindow();
        QApplication::setActiveWindow(this);
    }
};

// Calls shoot in English and then in Japanese (its tables installed and its region the
// default), each at the standard and the largest text size, with where it is ("en-standard" …
// "ja-largest").
inline void eachLanguageAndSize(const std::function<void(const QString &look, bool english, TextSize size)> &shoot) {
    const QLocale region;
    for (const bool english : {true, false}) {
        std::unique_ptr<JapaneseTranslators> japanese;
        if (!english) {
            japanese = std::make_unique<JapaneseTranslators>();
            QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        }
        for (const TextSize size : {TextSize::Standard, TextSize::Largest})
            shoot(QString::fromLatin1(english ? "en-" : "ja-") + toString(size), english, size);
    }
    QLocale::setDefault(region);
}

} // namespace velmora::test
