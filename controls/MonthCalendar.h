// The month calendar: one month of a date as a grid of weeks, Sunday first, in which the user
// picks the day.
#pragma once

#include <QDate>
#include <QTableWidget>

// Seven columns headed by the short weekday names of the user's locale and six rows of weeks;
// cells outside the month are blank and cannot be picked. Clicking a day or moving with the
// arrow keys (within the month) sets the day. Starts at today's date.
//
// A screen reader sees the month as a list of its days, each named by its date and weekday
// ("21 декабря 2026, понедельник"), the chosen one focused: told as a table, each arrow that
// changes the week made Orca read the whole week and never the day chosen.
class MonthCalendar : public QTableWidget
{
    Q_OBJECT

public:
    static constexpr int Weeks = 6;

    explicit MonthCalendar(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    // Throws PlatformError("Invalid date") for a date that does not exist or lies outside the
    // years 1 to 9999.
    void setDate(QDate date);

    int Day() const { return m_date.day(); }
    int Month() const { return m_date.month(); }
    int Year() const { return m_date.year(); }
    // Each throws like setDate when the day would lie beyond its month: 31 stays 31 only in
    // months of 31 days, and 29 February only in leap years.
    void setDay(int day);
    void setMonth(int month);
    void setYear(int year);

    // What a screen reader reads for a day: "21 декабря 2026, понедельник" in the user's locale.
    static QString spokenDate(QDate date);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void focusInEvent(QFocusEvent *event) override;
    // Without the table's accessible events, whose cells are not the days a reader is shown.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    void fill();
    void picked(int row, int column);
    QModelIndex cellOf(int day) const;
    // Tells a screen reader that the chosen day has the focus, when the calendar has it.
    void tellDay();

    QDate m_date;
    int m_firstColumn = 0; // where the 1st of the month lies in the first row
    bool m_filling = false;
};
