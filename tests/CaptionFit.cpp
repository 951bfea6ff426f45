/*
 * Walks a window's widget tree and collects one entry per text measured, giving the pixels it
 * needs and the pixels it has. captionFits picks a helper by widget class; the helper rebuilds the
 * style option Qt would draw the control with and asks the style for the rectangle left for text.
 * Most helpers hand that rectangle to measure, which strips mnemonics and finds the widest line.
 * Wrapped labels and menu items fill in their entries themselves, because their size comes from
 * word wrapping or from the style. Nothing is judged here: an entry that does not fit is returned
 * like any other.
 */
#include "CaptionFit.h"
#include "controls/GlyphLabel.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <QToolButton>

namespace {

// The text as drawn: a single & marks the mnemonic and is not drawn, && draws one.
QString drawn(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skipping the first & and copying what follows handles both cases: "&Save && quit"
        // becomes "Save & quit". An & at the very end has nothing to mark and is kept.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Climbs from the widget to the window, putting each name in front, so the path reads from the
// window down. The window's own name is included before the climb stops.
QString nameOf(const QWidget *w, const QWidget *window)
{
    QStringList parts;
    for (const QWidget *p = w; p; p = p == window ? nullptr : p->parentWidget())
        parts.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    return parts.join(QLatin1Char('/'));
}

// The widest line of a caption and how tall all its lines are.
CaptionFit measure(const QString &control, const QString &caption, const QFont &font, const QRect &room)
{
    const QFontMetrics fm(font);
    const QStringList lines = drawn(caption).split(QLatin1Char('\n'));
    QString widest;
    int width = 0;
    for (const QString &line : lines) {
        const int w = fm.horizontalAdvance(line);
        // With >= even a caption of zero width sets the widest line, and of equally wide lines the
        // last is reported.
        if (w >= width) {
            width = w;
            widest = line;
        }
    }
    // Line spacing counts only between lines: with a height of 15 and a spacing of 17, three lines
    // need 15 + 2 * 17 = 49. Splitting an empty text still gives one line, so the count is never
    // zero.
    const int height = fm.height() + (int(lines.size()) - 1) * fm.lineSpacing();
    return {control, widest, width, room.width(), height, room.height()};
}

void addButton(std::vector<CaptionFit> &out, const QString &name, QAbstractButton *b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    // Check boxes and radio buttons have contents rectangles of their own, which leave out the
    // indicator beside the text.
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox *>(b))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton *>(b))
        contents = QStyle::SE_RadioButtonContents;
    QRect room = b->style()->subElementRect(contents, &opt, b);
    if (qobject_cast<QToolButton *>(b)) {
        // A tool button draws its text inside its frame's margin.
        const int m = b->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, b) / 2;
        room = b->rect().adjusted(m, 0, -m, 0);
    }
    out.push_back(measure(name, b->text(), b->font(), room));
}

void addLabel(std::vector<CaptionFit> &out, const QString &name, QLabel *l)
{
    // contentsRect already leaves out the frame; the label's margin is separate and comes off each
    // side.
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    if (!l->wordWrap()) {
        out.push_back(measure(name, l->text(), l->font(), room));
        return;
    }
    // Lines are broken at the room's width, so a long text shows up as extra height. The needed
    // width exceeds the room only where something cannot be broken, such as one long word.
    const QRect needed = QFontMetrics(l->font()).boundingRect(room, int(l->alignment()) | Qt::TextWordWrap, l->text());
    out.push_back({name, l->text(), needed.width(), room.width(), needed.height(), room.height()});
}

void addGroupBox(std::vector<CaptionFit> &out, const QString &name, QGroupBox *g)
{
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    opt.textAlignment = g->alignment();
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    // The style sizes the title's rectangle to the text: what matters is whether the box holds it.
    const QRect room(label.left(), label.top(), g->width() - label.left(), label.height());
    out.push_back(measure(name, g->title(), g->font(), room));
}

void addLineEdit(std::vector<CaptionFit> &out, const QString &name, QLineEdit *e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    // A frameless edit must pass a width of 0, or the style would take a border off the room that
    // is not drawn.
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QMargins margins = e->textMargins();
    // QLineEdit keeps two pixels free on either side of its text.
    QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e) - margins;
    room.adjust(2, 0, -2, 0);
    // displayText is what appears on screen, so a password is measured by its mask characters.
    const QString shown = e->displayText().isEmpty() ? e->placeholderText() : e->displayText();
    out.push_back(measure(name, shown, e->font(), room));
}

// Measures every item, not just the current one, against the field of the closed box, since any of
// them may be chosen. Entries are told apart by index, as in name[0].
void addComboBox(std::vector<CaptionFit> &out, const QString &name, QComboBox *c)
{
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    const QRect room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    for (int i = 0; i < c->count(); ++i)
        out.push_back(measure(name + QStringLiteral("[%1]").arg(i), c->itemText(i), c->font(), room));
}

void addTable(std::vector<CaptionFit> &out, const QString &name, QTableWidget *t)
{
    // Item views inset a cell's text by the focus frame margin plus one pixel on each side.
    const int margin = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
    for (int r = 0; r < t->rowCount(); ++r) {
        for (int col = 0; col < t->columnCount(); ++col) {
            const QTableWidgetItem *item = t->item(r, col);
            if (!item || item->text().isEmpty())
                continue;
            const QRect cell = t->visualItemRect(item).adjusted(margin, 0, -margin, 0);
            // An item without a font of its own returns a default font from font(), not the
            // table's, so the role is checked first.
            const QFont font = item->data(Qt::FontRole).isValid() ? item->font() : t->font();
            out.push_back(measure(name + QStringLiteral("[%1,%2]").arg(r).arg(col), item->text(), font, cell));
        }
    }
}

void addMenu(std::vector<CaptionFit> &out, const QString &name, QMenu *menu)
{
    // The style and font must be applied and the menu sized before its font and item rectangles
    // are read.
    menu->ensurePolished();
    menu->adjustSize();
    const QFontMetrics fm(menu->font());
    for (QAction *a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        // What the style asks for an item with this text, against the room the menu gives it.
        QStyleOptionMenuItem opt;
        opt.initFrom(menu);
        opt.text = a->text();
        opt.font = menu->font();
        opt.menuItemType = QStyleOptionMenuItem::Normal;
        opt.checkType = a->isCheckable() ? (a->actionGroup() && a->actionGroup()->isExclusive()
                                                ? QStyleOptionMenuItem::Exclusive
                                                : QStyleOptionMenuItem::NonExclusive)
                                         : QStyleOptionMenuItem::NotCheckable;
        opt.checked = a->isChecked();
        opt.maxIconWidth = 0;
        opt.menuHasCheckableItems = true;
        // The width the style asks for an item with this text, against the width the menu gave it.
        const QString text = drawn(a->text());
        const int textWidth = fm.horizontalAdvance(text);
        // The style adds its own margins and check column to the bare text size, so the result
        // compares with the whole item rectangle, not just its text part.
        const QSize needed = menu->style()->sizeFromContents(QStyle::CT_MenuItem, &opt, QSize(textWidth, fm.height()), menu);
        const QRect item = menu->actionGeometry(a);
        out.push_back({name + QLatin1Char('/') + text, text, needed.width(), item.width(), needed.height(), item.height()});
    }
}

} // namespace

std::vector<CaptionFit> captionFits(QWidget *window)
{
    std::vector<CaptionFit> out;
    // findChildren descends through all levels but leaves out the window itself, which is added so
    // that a menu can be passed as the window.
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        // isVisibleTo asks whether the widget would show if the window did, so the window need not
        // be on screen. Controls on hidden pages are skipped, and so is a closed menu unless it is
        // the window passed in.
        if (w != window && !w->isVisibleTo(window))
            continue;
        const QString name = nameOf(w, window);
        if (auto *menu = qobject_cast<QMenu *>(w))
            addMenu(out, name, menu);
        else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            if (!b->text().isEmpty())
                addButton(out, name, b);
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            // Rich text is passed over because its markup would be measured as if it were drawn.
            if (!l->text().isEmpty() && l->textFormat() != Qt::RichText)
                addLabel(out, name, l);
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            if (!g->title().isEmpty())
                addGroupBox(out, name, g);
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // A combo box's own edit is measured with the combo box's items.
            if (!e->displayText().isEmpty() && !qobject_cast<QComboBox *>(e->parentWidget()))
                addLineEdit(out, name, e);
        } else if (auto *c = qobject_cast<QComboBox *>(w))
            addComboBox(out, name, c);
        else if (auto *t = qobject_cast<QTableWidget *>(w))
            addTable(out, name, t);
        else if (auto *g = qobject_cast<GlyphLabel *>(w)) // the seconds, drawn from the left edge
            out.push_back(measure(name, g->text(), g->font(), g->rect()));
    }
    return out;
}
