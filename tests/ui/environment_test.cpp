#include "ui/environment.h"

#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Builds its children anew on every change of the environment, as a list of cards does; each
// child takes the text size when it is built, and counts the changes it hears of afterwards.
class Rebuilding : public QWidget {
public:
    QList<TextSize> builtWith;
    int heardByChildren = 0;

protected:
    bool event(QEvent *event) override {
        if (event->type() == Environment::changeEventType()) {
            qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
            builtWith.clear();
            for (int i = 0; i < 3; ++i)
                new Child(this);
        }
        return QWidget::event(event);
    }

private:
    class Child : public QWidget {
    public:
        explicit Child(Rebuilding *owner) : QWidget(owner), m_owner(owner) {
            owner->builtWith.append(Environment::textSize(this));
        }

    protected:
        bool event(QEvent *event) override {
            if (event->type() == Environment::changeEventType())
                ++m_owner->heardByChildren;
            return QWidget::event(event);
        }

    private:
        Rebuilding *m_owner;
    };
};

} // namespace

TEST(Environment, AChangeSkipsTheChildrenAWidgetDeletedOnHearingOfIt) {
    QWidget root;
    auto *list = new Rebuilding;
    list->setParent(&root);
    for (const TextSize size : {TextSize::Large, TextSize::Largest, TextSize::Standard}) {
        SCOPED_TRACE(static_cast<int>(size));
        // From the second change on, the children the change finds are deleted before their turn.
        Environment::setTextSize(&root, size);
        EXPECT_EQ(list->builtWith, QList<TextSize>(3, size));
        EXPECT_EQ(list->heardByChildren, 0) << "the children built in reply read the change when built";
        EXPECT_EQ(list->findChildren<QWidget *>().size(), 3);
    }
}
