#include "window/qt/MenuRefusal.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QStringList>

namespace {

class Filter : public QObject {
public:
    QStringList titles;

protected:
    // A menu's Show comes before it is drawn and before the keyboard
    // makes any of its items current.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show)
            if (auto *menu = qobject_cast<QMenu *>(watched))
                for (QAction *action : menu->actions())
                    if (titles.contains(action->text())) action->setEnabled(false);
        return false;
    }
};

}  // namespace

void MenuRefusal::refuse(const char *title) {
    static Filter *filter = nullptr;
    if (!filter) {
        filter = new Filter;
        qApp->installEventFilter(filter);
    }
    filter->titles.append(QString::fromUtf8(title));
}
