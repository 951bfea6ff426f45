/*
 * Ties a letter to a physical key through one fixed table, which answers the lookups and serves
 * Alt presses at run time. The first followed button installs a single event filter on the
 * application, so key events pass through it before reaching their widget. For a press with Alt it
 * reads the mnemonic from each live button's current caption, finds its key in the table and
 * clicks the button that matches. Captions may therefore change after follow().
 */
#include "desktop/LayoutKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QPointer>

#include <array>
#include <utility>

namespace {

struct Key
{
    char16_t russian;
    char16_t us;
    quint32 keycode;
};

// The letter keys of a PC keyboard: the Russian layout's capital, the US layout's character on the
// same key, the X keycode.
constexpr std::array<Key, 33> Keys{{
    {u'Й', u'Q', 24}, {u'Ц', u'W', 25}, {u'У', u'E', 26}, {u'К', u'R', 27}, {u'Е', u'T', 28},
    {u'Н', u'Y', 29}, {u'Г', u'U', 30}, {u'Ш', u'I', 31}, {u'Щ', u'O', 32}, {u'З', u'P', 33},
    {u'Х', u'[', 34}, {u'Ъ', u']', 35}, {u'Ф', u'A', 38}, {u'Ы', u'S', 39}, {u'В', u'D', 40},
    {u'А', u'F', 41}, {u'П', u'G', 42}, {u'Р', u'H', 43}, {u'О', u'J', 44}, {u'Л', u'K', 45},
    {u'Д', u'L', 46}, {u'Ж', u';', 47}, {u'Э', u'\'', 48}, {u'Ё', u'`', 49}, {u'Я', u'Z', 52},
    {u'Ч', u'X', 53}, {u'С', u'C', 54}, {u'М', u'V', 55}, {u'И', u'B', 56}, {u'Т', u'N', 57},
    {u'Ь', u'M', 58}, {u'Б', u',', 59}, {u'Ю', u'.', 60},
}};

// Compares the capital with both columns, so 'j', 'J' and 'О' all find the entry with keycode 44.
// The result points into the static table and stays valid; null means no such key.
const Key *keyOf(QChar letter)
{
    const char16_t c = letter.toUpper().unicode();
    for (const Key &k : Keys) {
        if (k.russian == c || k.us == c)
            return &k;
    }
    return nullptr;
}

// Watches every key press of the program for Alt and a followed button's key.
class AltKeys : public QObject
{
public:
    explicit AltKeys(QObject *parent)
        : QObject(parent)
    {
    }

    void add(QAbstractButton *button)
    {
        // A destroyed button leaves a null QPointer behind; those are dropped here, and a button
        // followed twice is kept once.
        m_buttons.removeAll(nullptr);
        if (!m_buttons.contains(button))
            m_buttons.append(button);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        // Alt must be the only modifier, the keypad flag aside: Ctrl+Alt or Shift+Alt goes on to
        // the widget untouched.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
            return false;
        QAbstractButton *button = pressedBy(*key);
        if (!button)
            return false;
        // The override keeps Qt from trying its own shortcut (in the Russian layout the mnemonic's
        // would click the button a second time); the press that follows clicks it.
        event->accept();
        // A held key repeats its press; the repeats are swallowed below but click nothing, so one
        // hold gives one click.
        if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
            button->setFocus(Qt::ShortcutFocusReason);
            button->animateClick();
        }
        return true;
    }

private:
    // A match by keycode wins at once, even over an earlier button that matched by letter; among
    // letter matches the first button followed wins.
    QAbstractButton *pressedBy(const QKeyEvent &event) const
    {
        const QWidget *active = QApplication::activeWindow();
        if (!active)
            return nullptr;
        const quint32 keycode = event.nativeScanCode();
        const int qtKey = event.key();
        QAbstractButton *byLetter = nullptr;
        for (const QPointer<QAbstractButton> &button : m_buttons) {
            if (!button || button->window() != active || !button->isVisible() || !button->isEnabled())
                continue;
            const Key *k = keyOf(LayoutKeys::mnemonic(button->text()));
            if (!k)
                continue;
            // The key's place first: the letter it gives in a third layout does not matter.
            if (keycode != 0 && keycode == k->keycode)
                return button;
            if (!byLetter && (qtKey == int(k->russian) || qtKey == int(k->us)))
                byLetter = button;
        }
        return byLetter;
    }

    QList<QPointer<QAbstractButton>> m_buttons;
};

} // namespace

QChar LayoutKeys::otherLayout(QChar letter)
{
    const Key *k = keyOf(letter);
    if (!k)
        return {};
    // The entry matched in one of its two columns; if not the Russian one, it was the US one.
    return letter.toUpper() == QChar(k->russian) ? QChar(k->us) : QChar(k->russian);
}

quint32 LayoutKeys::keycodeOf(QChar letter)
{
    const Key *k = keyOf(letter);
    return k ? k->keycode : 0;
}

QChar LayoutKeys::mnemonic(const QString &caption)
{
    // Stopping one short of the end keeps at(i + 1) in range, so a lone '&' at the end names
    // nothing.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&')
            continue;
        if (caption.at(i + 1) != u'&')
            return caption.at(i + 1).toUpper();
        // Steps over the second '&' of a pair, so that "A&&B&C" gives C, not B.
        ++i;
    }
    return {};
}

QString LayoutKeys::altHint(QChar letter)
{
    const QString alt = QStringLiteral("Alt+");
    const QChar other = otherLayout(letter);
    const QString own = alt + letter.toUpper();
    // A character outside the table, such as a digit, gets the plain "Alt+1" with no bracket.
    return other.isNull() ? own : own + QStringLiteral(" (") + alt + other + u')';
}

void LayoutKeys::follow(QAbstractButton *button)
{
    // The application owns the filter, and the QPointer turns null when it is destroyed. The
    // application object must exist before the first call.
    static QPointer<AltKeys> keys;
    if (!keys) {
        keys = new AltKeys(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(keys);
    }
    keys->add(button);
}
