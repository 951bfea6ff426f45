// The month calendar grid: filling the weeks, picking a day by mouse or arrow keys, the date setters.
#include "controls/MonthCalendar.h"

#include "platform/PlatformError.h"
#include "platform/TimeSource.h"

#include <QHeaderView>
#include <QLocale>

MonthCalendar::MonthCalendar(QWidget *parent)
    : QTableWidget(Weeks, 7, parent)
{
    QStringList names;
    // Sunday comes first, matching the columns that fill() works out.
    for (int d : {7, 1, 2, 3, 4, 5, 6}) // Qt numbers Monday 1 to Sunday 7
        names << QLocale().dayName(d, QLocale::ShortFormat);
    setHorizontalHeaderLabels(names);
    verticalHeader()->hide();
    for (QHeaderView *h : {horizontalHeader(), verticalHeader()}) {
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
    // The items are made once; fill() only rewrites them and relies on every cell having one.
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
    // Every setter ends up here, so a combination that is no date throws and leaves the calendar
    // unchanged: setMonth(2) on 31 January, for example.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        throw PlatformError(QStringLiteral("Invalid date"));
    if (date == m_date)
        return;
    m_date = date;
    fill();
}

void MonthCalendar::setDay(int day)
{
    setDate(QDate(Year(), Month(), day));
}

void MonthCalendar::setMonth(int month)
{
    setDate(QDate(Year(), month, Day()));
}

void MonthCalendar::setYear(int year)
{
    setDate(QDate(year, Month(), Day()));
}

void MonthCalendar::fill()
{
    // Moving the current cell below emits currentCellChanged; the flag makes picked() ignore it,
    // so that filling does not set the date again.
    m_filling = true;
    const QDate first(Year(), Month(), 1);
    // The blanks before the 1st: a Sunday gives 7 % 7 = 0, a Wednesday 3.
    m_firstColumn = first.dayOfWeek() % 7;
    const int days = first.daysInMonth();
    for (int row = 0; row < Weeks; ++row) {
        for (int column = 0; column < 7; ++column) {
            QTableWidgetItem *cell = item(row, column);
            // With the 1st on a Wednesday, row 2, column 3 is 14 + 3 - 3 + 1 = 15. Results below 1
            // or past the month's end are blank cells.
            const int day = row * 7 + column - m_firstColumn + 1;
            if (day >= 1 && day <= days) {
                cell->setText(QString::number(day));
                cell->setData(Qt::AccessibleTextRole, QLocale().toString(first.addDays(day - 1), QLocale::LongFormat));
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
    // The reverse of the sum in fill(): with three blanks, day 15 is cell 17, which is row 2,
    // column 3.
    const int cell = m_firstColumn + day - 1;
    return model()->index(cell / 7, cell % 7);
}

void MonthCalendar::picked(int row, int column)
{
    if (m_filling)
        return;
    bool isDay = false;
    // A blank cell's empty text fails to convert, and a missing item, as when no cell is current,
    // counts as no day too.
    const int day = item(row, column) ? item(row, column)->text().toInt(&isDay) : 0;
    if (isDay)
        setDay(day);
    else
        setCurrentIndex(cellOf(Day())); // a blank cell is not a day: the mark stays on the day
}

// Works in days rather than cells and returns the cell to go to; once the view makes it current,
// picked() sets the date.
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
    // A step out of the month is dropped, not shortened: from day 28 of 31, down would give 35, so
    // the mark stays on 28.
    if (day < 1 || day > m_date.daysInMonth())
        day = Day();
    return cellOf(day);
}
