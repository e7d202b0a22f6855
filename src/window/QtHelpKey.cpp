/*
 * Watches the key presses of the whole application and turns a plain F1 into one ShowHelp call.
 * The topic is found by climbing from the widget that got the key through the windows above it. In
 * each window the dictionary editor's own answer comes first, then a topic stored by
 * SetHelpContext, then a topic for the class.
 */
#include "window/QtHelpKey.h"

#include "dictionaries/DictioUnit.h"
#include "settings/Help.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

namespace orvisto {

namespace {
constexpr char kHelpContextProperty[] = "helpContext";
}

int HelpTopicOfWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (!w->isWindow()) continue;
        // The dictionary editor's topic follows what it edits (a dictionary or the contacts).
        if (const auto* dictio = qobject_cast<const TDictioForm*>(w)) return dictio->HelpContext();
        const QVariant own = w->property(kHelpContextProperty);
        if (own.isValid()) return own.toInt();
        // Tries the concrete class, then its bases, so a derived window inherits a topic. A 0
        // means none, and the climb goes on.
        for (const QMetaObject* meta = w->metaObject(); meta; meta = meta->superClass())
            if (const int topic = HelpTopicOfClass(meta->className())) return topic;
    }
    return kHelpContents;
}

void SetHelpContext(QWidget* window, int topic) {
    // Unlike a 0 from the class lookup, a stored 0 counts as set and ends the climb.
    window->setProperty(kHelpContextProperty, topic);
}

THelpKeyFilter::THelpKeyFilter(TUserInterface& ui, QObject* parent) : QObject(parent), ui(ui) {
    if (qApp) qApp->installEventFilter(this);
}

THelpKeyFilter::~THelpKeyFilter() {
    if (qApp) qApp->removeEventFilter(this);
}

bool THelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    // The page opens once per key press, however far the event would travel up the parents.
    ShowHelp(ui, HelpTopicOfWidget(static_cast<QWidget*>(watched)));
    return true;
}

} // namespace orvisto
