// The month calendar grid: filling the weeks, picking a day by mouse or arrow keys, the date setters.
#include "controls/MonthCalendar.h"

#include "platform/PlatformError.h"
#include "platform/TimeSource.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>

namespace {

// A day of the month shown: a list item named by its date, focused when it is the chosen day of
// a calendar that has the focus.
class DayAccessible : public QAccessibleInterface
{
public:
    // Holds the calendar through a QPointer because a screen reader may keep this object after the
    // widget is gone; the pointer then reads null and isValid() turns false. The date is fixed for
    // the object's life, so a day never comes to stand for another one.
    DayAccessible(MonthCalendar *calendar, QDate date)
        : m_calendar(calendar)
        , m_date(date)
    {
    }

    // Also false once the calendar shows another month, even though the object still exists until
    // MonthCalendarAccessible lets it go. The members that look into the grid check this first.
    bool isValid() const override
    {
        return m_calendar && m_date.year() == m_calendar->Year() && m_date.month() == m_calendar->Month();
    }
    // A day has no QObject behind it, so Qt cannot find its interface from an object: child() has
    // to register it by hand and remember the id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_calendar ? m_calendar->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_calendar.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? MonthCalendar::spokenDate(m_date) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The same sum as cellOf(), which is private to the calendar. 1 December 2026 is a
        // Tuesday, column 2, so the 21st is cell 2 + 21 - 1 = 22: row 3, column 1, a Monday.
        const int cell = QDate(m_date.year(), m_date.month(), 1).dayOfWeek() % 7 + m_date.day() - 1;
        const QRect r = m_calendar->visualRect(m_calendar->model()->index(cell / 7, cell % 7));
        // visualRect() answers in viewport coordinates, while accessibility wants screen ones.
        return QRect(m_calendar->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool chosen = m_calendar->date() == m_date;
        s.selectable = true;
        s.focusable = true;
        s.selected = chosen;
        s.focused = chosen && m_calendar->hasFocus();
        s.disabled = !m_calendar->isEnabled();
        s.invisible = !m_calendar->isVisible();
        return s;
    }

    QDate date() const { return m_date; }

private:
    QPointer<MonthCalendar> m_calendar;
    QDate m_date;
};

// The calendar: a list of the days of its month, each known again by its date while the month
// is shown.
class MonthCalendarAccessible : public QAccessibleWidget
{
public:
    explicit MonthCalendarAccessible(MonthCalendar *calendar)
        : QAccessibleWidget(calendar, QAccessible::List)
    {
    }
    // The registered days belong to Qt's accessibility cache, not to this object, so they are
    // deleted here by id or they would outlive the list.
    ~MonthCalendarAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_days))
            QAccessible::deleteAccessibleInterface(id);
    }

    MonthCalendar *calendar() const { return static_cast<MonthCalendar *>(widget()); }

    int childCount() const override { return calendar()->date().daysInMonth(); }
    QAccessibleInterface *child(int index) const override
    {
        // The index is the day less one: 0 is the 1st. Days are made when first asked for, and
        // asking again in the same month gives the same object, so a reader can recognise it.
        const QDate first(calendar()->Year(), calendar()->Month(), 1);
        if (index < 0 || index >= first.daysInMonth())
            return nullptr;
        const QDate date = first.addDays(index);
        if (const auto known = m_days.constFind(date); known != m_days.cend())
            return QAccessible::accessibleInterface(*known);
        // The days of another month are let go now.
        for (auto it = m_days.begin(); it != m_days.end();) {
            if (it.key().month() != date.month() || it.key().year() != date.year()) {
                QAccessible::deleteAccessibleInterface(*it);
                it = m_days.erase(it);
            } else {
                ++it;
            }
        }
        // Registering hands the object to Qt's cache; from here on it is freed only through its
        // id, never with delete.
        auto *day = new DayAccessible(calendar(), date);
        m_days.insert(date, QAccessible::registerAccessibleInterface(day));
        return day;
    }
    // Compares objects, not dates. A day of an earlier month can still be in the hash, since old
    // ones go only when a new day is made, so an invalid one gets -1 and not a place in the wrong
    // month.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (auto it = m_days.cbegin(); it != m_days.cend(); ++it) {
            if (QAccessible::accessibleInterface(*it) == child)
                return child->isValid() ? it.key().day() - 1 : -1;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        MonthCalendar *c = calendar();
        const QModelIndex cell = c->indexAt(c->viewport()->mapFromGlobal(QPoint(x, y)));
        bool isDay = false;
        // A blank cell's empty text does not convert to a number, so isDay stays false and no
        // child is reported there.
        const int day = cell.isValid() ? cell.data().toInt(&isDay) : 0;
        return isDay ? child(day - 1) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        return calendar()->hasFocus() ? child(calendar()->Day() - 1) : nullptr;
    }

private:
    // Mutable because child() is const in Qt's interface yet fills this on demand.
    mutable QHash<QDate, QAccessible::Id> m_days;
};

// Qt asks the installed factories for each class name up an object's inheritance chain; null
// passes the question on, so other widgets keep their usual interfaces.
QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(MonthCalendar::staticMetaObject.className()) && object->isWidgetType())
        return new MonthCalendarAccessible(static_cast<MonthCalendar *>(object));
    return nullptr;
}

} // namespace

MonthCalendar::MonthCalendar(QWidget *parent)
    : QTableWidget(Weeks, 7, parent)
{
    // The static runs the installation once for the whole program, however many calendars are
    // made.
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    // A table's accessible made while the table was built goes: the next one is the calendar's.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(this);
    if (made && !dynamic_cast<MonthCalendarAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    QStringList names;
    for (int d : {7, 1, 2, 3, 4, 5, 6}) // Qt numbers Monday 1 to Sunday 7
        names << QLocale().dayName(d, QLocale::ShortFormat);
    setHorizontalHeaderLabels(names);
    verticalHeader()->hide();
    for (QHeaderView *h : {horizontalHeader(), verticalHeader()}) {
        // Stretched sections do not shrink below the minimum size, and with the scroll bars off
        // anything wider than the widget would be cut off; 1 lets all seven columns and six rows
        // fit a small calendar.
        h->setMinimumSectionSize(1);
        h->setSectionResizeMode(QHeaderView::Stretch);
        h->setSectionsClickable(false);
        h->setHighlightSections(false);
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setTabKeyNavigation(false);
    setShowGrid(false);
    // The cells must exist before setDate() below, as fill() uses item() without a null check.
    // Later fills only rewrite these same items.
    for (int row = 0; row < Weeks; ++row) {
        for (int column = 0; column < 7; ++column) {
            auto *cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignCenter);
            setItem(row, column, cell);
        }
    }
    connect(this, &QTableWidget::currentCellChanged, this, &MonthCalendar::picked);
    setDate(TimeSource::now().date());
}

void MonthCalendar::setDate(QDate date)
{
    // Checked before anything is changed, so a refused date leaves the calendar as it was.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        throw PlatformError(QStringLiteral("Invalid date"));
    if (date == m_date)
        return;
    // On the first call, from the constructor, m_date is still null, so this is false and the grid
    // gets filled.
    const bool sameMonth = m_date.isValid() && date.year() == m_date.year() && date.month() == m_date.month();
    m_date = date;
    if (sameMonth) {
        // Only the mark moves.
        m_filling = true;
        setCurrentIndex(cellOf(Day()));
        m_filling = false;
    } else {
        fill();
    }
    // Comes after m_date and the grid are up to date, because the child index it sends is looked
    // up in the month now shown.
    tellDay();
}

QString MonthCalendar::spokenDate(QDate date)
{
    return QLocale().toString(date, QStringLiteral("d MMMM yyyy, dddd"));
}

void MonthCalendar::tellDay()
{
    if (!QAccessible::isActive() || !hasFocus())
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    // The child is given by index, so the 21st is sent as 20, matching child().
    focus.setChild(Day() - 1);
    QAccessible::updateAccessibility(&focus);
}

void MonthCalendar::focusInEvent(QFocusEvent *event)
{
    QTableWidget::focusInEvent(event);
    // After Qt has told of the calendar's own focus, which comes after this event.
    QMetaObject::invokeMethod(this, [this] { tellDay(); }, Qt::QueuedConnection);
}

void MonthCalendar::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous); // QTableView's would tell of a cell
}

void MonthCalendar::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Steps over QTableView's version, but the base call has to stay: it repaints the cells whose
    // selection changed.
    QAbstractItemView::selectionChanged(selected, deselected);
}

void MonthCalendar::setDay(int day)
{
    setDate(QDate(Year(), Month(), day));
}

void MonthCalendar::setMonth(int month)
{
    // The day is kept, so the order of calls matters: on 31 January setMonth(2) throws, while
    // setDay(28) and then setMonth(2) works. setDate() changes all parts at once.
    setDate(QDate(Year(), month, Day()));
}

void MonthCalendar::setYear(int year)
{
    setDate(QDate(year, Month(), Day()));
}

void MonthCalendar::fill()
{
    // Moving the current cell emits currentCellChanged, which leads to picked(); the flag keeps
    // the program's own moves from being taken for the user's choice.
    m_filling = true;
    const QDate first(Year(), Month(), 1);
    // Qt's Sunday, 7, becomes column 0, and Monday to Saturday keep 1 to 6.
    m_firstColumn = first.dayOfWeek() % 7;
    const int days = first.daysInMonth();
    for (int row = 0; row < Weeks; ++row) {
        for (int column = 0; column < 7; ++column) {
            QTableWidgetItem *cell = item(row, column);
            // The reverse of cellOf(). With the 1st in column 2, cell 0 gives -1 and cell 2 gives
            // 1. The longest case, 31 days from column 6, ends at cell 36, so the 42 cells always
            // suffice.
            const int day = row * 7 + column - m_firstColumn + 1;
            if (day >= 1 && day <= days) {
                cell->setText(QString::number(day));
                cell->setData(Qt::AccessibleTextRole, spokenDate(first.addDays(day - 1)));
                cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            } else {
                cell->setText(QString());
                cell->setData(Qt::AccessibleTextRole, QVariant());
                cell->setFlags(Qt::NoItemFlags);
            }
        }
    }
    setCurrentIndex(cellOf(Day()));
    m_filling = false;
}

QModelIndex MonthCalendar::cellOf(int day) const
{
    const int cell = m_firstColumn + day - 1;
    return model()->index(cell / 7, cell % 7);
}

// Both a click and an arrow key end here, through the change of current cell. The day is read back
// from the cell's text, which is why editing is turned off.
void MonthCalendar::picked(int row, int column)
{
    if (m_filling)
        return;
    bool isDay = false;
    const int day = item(row, column) ? item(row, column)->text().toInt(&isDay) : 0;
    if (isDay)
        setDay(day);
    else
        setCurrentIndex(cellOf(Day())); // a blank cell is not a day: the mark stays on the day
}

// Only works out the target cell; the view makes it current, and picked() then sets the date.
// Counting in days lets Left on a Sunday go to the Saturday one row up.
QModelIndex MonthCalendar::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    int day = Day();
    switch (cursorAction) {
    case MoveLeft:
    case MovePrevious: day -= 1; break;
    case MoveRight:
    case MoveNext: day += 1; break;
    case MoveUp: day -= 7; break;
    case MoveDown: day += 7; break;
    case MoveHome: day = 1; break;
    case MoveEnd: day = m_date.daysInMonth(); break;
    case MovePageUp:
    case MovePageDown: break;
    }
    // A step out of the month is dropped, not shortened: Down on the 29th of a 31-day month gives
    // 36, so the mark stays on the 29th.
    if (day < 1 || day > m_date.daysInMonth())
        day = Day();
    return cellOf(day);
}
