/*
 * A find bar that passes its text and the step commands to the callbacks onFind, onNext and
 * onClosed and does no searching itself. Typing reaches onFind through the edit's textChanged
 * signal, while the arrow buttons and the keys caught by the event filter both lead to onNext.
 * Closing goes through Close, which also empties the text and so ends the search.
 */
#include "window/FindBarUnit.h"

#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace orvisto {

TFindBar::TFindBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 2, 2);
    layout->setSpacing(4);
    FindLabel = new QLabel(this);
    FindLabel->setObjectName(QStringLiteral("FindLabel"));
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindEdit->setClearButtonEnabled(true);
    FindLabel->setBuddy(FindEdit);
    auto button = [this](const char* name, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        b->setIcon(style()->standardIcon(icon));
        // Clicking a button leaves the keyboard focus in the edit, so typing and the bar's keys go
        // on working.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    FindPrevious = button("FindPrevious", QStyle::SP_ArrowUp);
    FindNextButton = button("FindNext", QStyle::SP_ArrowDown);
    FindClose = button("FindClose", QStyle::SP_DialogCloseButton);
    layout->addWidget(FindLabel);
    layout->addWidget(FindEdit, 1);
    layout->addWidget(FindPrevious);
    layout->addWidget(FindNextButton);
    layout->addStretch(0);
    layout->addWidget(FindClose);
    FindEdit->installEventFilter(this);

    // textChanged also fires when code changes the text, which Close relies on.
    connect(FindEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (onFind) onFind(text.toStdString());
    });
    connect(FindPrevious, &QToolButton::clicked, this, [this] {
        if (onNext) onNext(false);
    });
    connect(FindNextButton, &QToolButton::clicked, this, [this] {
        if (onNext) onNext(true);
    });
    connect(FindClose, &QToolButton::clicked, this, &TFindBar::Close);
    hide();
}

// Can be called while the bar is already open: the old text is selected, so typing replaces it.
void TFindBar::Open() {
    show();
    FindEdit->setFocus(Qt::ShortcutFocusReason);
    FindEdit->selectAll();
}

void TFindBar::Close() {
    // Read before hide(), which would make it false. onClosed thus runs only for a bar that was
    // showing, and after the search text is gone.
    const bool wasVisible = isVisible();
    hide();
    // Clearing the text runs the search with the empty text: the whole list again.
    FindEdit->clear();
    if (wasVisible && onClosed) onClosed();
}

// The constructor sets no label text or hints, so the bar shows none until this has run.
void TFindBar::ApplyTexts() {
    FindLabel->setText(WidgetText(LangText("FindBarLabel")));
    FindPrevious->setToolTip(WidgetText(LangText("FindBarPreviousHint")));
    FindNextButton->setToolTip(WidgetText(LangText("FindBarNextHint")));
    FindClose->setToolTip(WidgetText(LangText("FindBarCloseHint")));
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FindEdit) return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    const int code = key->key();
    const bool ours =
        code == Qt::Key_Escape || code == Qt::Key_F3 || code == Qt::Key_Return || code == Qt::Key_Enter;
    if (!ours) return false;
    // The bar's keys win over the window's shortcuts (F3 clones a record in the list).
    if (type == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which comes
        // back here and does the work. Acting now as well would step twice.
        event->accept();
        return true;
    }
    // Only Shift+F3 goes backwards; F3, Enter and Shift+Enter all go forwards. The key is consumed
    // even when onNext is unset.
    if (code == Qt::Key_Escape)
        Close();
    else if (onNext)
        onNext(!(code == Qt::Key_F3 && shift));
    return true;
}

} // namespace orvisto
