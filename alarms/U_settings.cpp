// The alarm editor: its controls and places, the stretching on resize, and its handlers.
#include "alarms/U_settings.h"

#include "controls/AccessibleLabel.h"
#include "controls/AccessibleLineEdit.h"
#include "controls/DropDownList.h"
#include "controls/ErrorBox.h"
#include "controls/MaskEdit.h"
#include "controls/MonthCalendar.h"
#include "controls/UpDown.h"
#include "desktop/AccessibleNames.h"
#include "desktop/DesignFonts.h"
#include "desktop/DesktopWindow.h"
#include "platform/DateText.h"
#include "platform/IniFile.h"
#include "platform/TimeSource.h"
#include "schedule/TAlarm.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <iterator>

namespace {

// The heights fit together at the design size: 226 less the 22 of the button row leaves Panel1 204
// high, so the group starts at 204 - 1 - 145 = 58, right under a bevel that covers rows 1 to 57.
// Changing one of the three moves the group onto the bevel or away from it unless DesignHeight
// changes too.
constexpr int ButtonRowHeight = 22;
constexpr int BevelHeight = 57;
constexpr int GroupHeight = 145;

// Sized to its caption, so a longer caption widens it to the right, towards the control placed
// beside it.
QLabel *label(const QString &caption, QWidget *parent, int left, int top)
{
    auto *l = new QLabel(caption, parent);
    l->move(left, top);
    l->adjustSize();
    return l;
}

QRadioButton *radio(const QString &caption, const QStringList &hint, QWidget *parent, const QRect &place)
{
    auto *r = new QRadioButton(caption, parent);
    r->setGeometry(place);
    r->setToolTip(hint.join(QLatin1Char('\n')));
    // Said as one sentence, without the spaces that centre the hint's lines.
    r->setAccessibleDescription(hint.join(QLatin1Char(' ')).simplified());
    return r;
}

DropDownList *comboBox(const QStringList &items, const QFont &font, QWidget *parent, const QRect &place)
{
    auto *c = new DropDownList(parent);
    c->addItems(items);
    c->setMaxVisibleItems(int(items.size()));
    c->setFont(font);
    c->setGeometry(place);
    return c;
}

// The bare panel of the rule buttons: no name of its own (Qt would give it the group's title).
class RulesAccessible : public QAccessibleWidget
{
public:
    explicit RulesAccessible(QWidget *panel)
        : QAccessibleWidget(panel, QAccessible::Client)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name || t == QAccessible::Description ? QString() : QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QWidget") && object->isWidgetType()
        && object->objectName() == QLatin1String("RecurringRules"))
        return new RulesAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// The repeat rule of each entry of the weekday list: the seven days, Sunday first, then Monday to
// Friday and Saturday with Sunday.
constexpr quint16 WeeklyRules[] = {1, 2, 3, 4, 5, 6, 7, TAlarm::Workdays, TAlarm::Weekends};

// The weekday list's entry for a repeat rule, or -1 when the list has none.
int weeklyIndex(quint16 rule)
{
    // Workdays stands eighth in the table and gives 7, the list's "По будням"; a rule outside the
    // table reaches the end and gives -1, which sends AlarmToForm on to its one-date test.
    const auto *found = std::find(std::begin(WeeklyRules), std::end(WeeklyRules), rule);
    return found == std::end(WeeklyRules) ? -1 : int(found - std::begin(WeeklyRules));
}

} // namespace

TSettingsForm::TSettingsForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // The program installs them at start; made elsewhere (a test), the editor's boxes and labels
    // answer screen readers the same.
    AccessibleLineEdit::install();
    AccessibleLabel::install();
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("         Добавить/Изменить"));
    setAccessibleName(windowTitle().simplified()); // the spaces only centre the caption
    QFont designed = DesignFonts::font(QStringLiteral("MS Sans Serif"));
    designed.setPointSize(8);
    setFont(designed);
    QFont small = DesignFonts::font(QStringLiteral("Arial"));
    small.setPixelSize(9);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel2 = new QFrame(this);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Bevel1 = new QFrame(Panel1);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

    MessageLabel = label(QStringLiteral("Сообщение"), Panel1, 1, 0);
    MessageEdit = new QLineEdit(QStringLiteral("Сообщение"), Panel1);
    MessageEdit->setGeometry(2, 11, 242, 21);
    AccessibleNames::setNamingHint(MessageEdit, QStringLiteral("Ваше сообщение"));
    MessageLabel->setBuddy(MessageEdit);
    // The field takes what the alarm file keeps: no more than it reads back, and a pasted line
    // break as the space the file stores.
    MessageEdit->setMaxLength(int(IniFile::MaxValueLength));
    connect(MessageEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString kept = IniFile::storedForm(text);
        if (kept == text)
            return;
        const int cursor = MessageEdit->cursorPosition();
        MessageEdit->setText(kept);
        MessageEdit->setCursorPosition(std::min(cursor, int(kept.size())));
    });
    TimeLabel = label(QStringLiteral("Время"), Panel1, 5, 37);
    TimeMaskEdit = new MaskEdit(QStringLiteral("!90:00;1;_"), Panel1);
    TimeMaskEdit->setGeometry(47, 34, 42, 21);
    TimeMaskEdit->setText(QStringLiteral("  :  "));
    TimeMaskEdit->setAccessibleName(QStringLiteral("Время"));
    TimeMaskEdit->setCheck(timeRefusal);
    TimeLabel->setBuddy(TimeMaskEdit);
    SoundCheck = new QCheckBox(QStringLiteral("Звук"), Panel1);
    SoundCheck->setGeometry(180, 36, 61, 17);
    SoundCheck->setToolTip(QStringLiteral("Звук вкл/выкл"));
    SoundCheck->setChecked(true);

    RecurringGroup = new QGroupBox(Panel1);
    setRecurringTitle(-1);
    // The rule buttons lie on a bare panel of their own in the group, where they were designed:
    // Qt tells a screen reader that a control right in a titled group box is labelled by the group,
    // and Orca, which finds no radio group in Qt's relations, took every move between the buttons
    // for a new group and said its title each time. The group is still their ancestor, said once as
    // the focus enters it.
    auto *rules = new QWidget(RecurringGroup);
    rules->setObjectName(QStringLiteral("RecurringRules"));
    rules->setGeometry(0, 0, 100, 56);
    EverydayRadio = radio(QStringLiteral("Ежедневно"),
                          {QStringLiteral("    Сообщение будет "), QStringLiteral("запускаться ежедневно")},
                          rules, QRect(2, 11, 97, 13));
    WeeklyRadio = radio(QStringLiteral("День недели"),
                        {QStringLiteral("Сообщение будет запускаться "), QStringLiteral("             только в "),
                         QStringLiteral("определенные дни недели")},
                        rules, QRect(2, 25, 87, 13));
    DateRadio = radio(QStringLiteral("Дата"),
                      {QStringLiteral("  Сообщение появится "), QStringLiteral("только в заданный день")},
                      rules, QRect(2, 40, 79, 15));
    // Checked before the radios' handlers are connected: the weekday and date controls stay
    // enabled until a rule is picked, as the form always opened.
    EverydayRadio->setChecked(true);
    WeeklyCombo = comboBox({QStringLiteral("Воскресенье"), QStringLiteral("Понедельник"), QStringLiteral("Вторник"),
                            QStringLiteral("Среда"), QStringLiteral("Четверг"), QStringLiteral("Пятница"),
                            QStringLiteral("Суббота"), QStringLiteral("По будням"), QStringLiteral("По выходным")},
                           small, RecurringGroup, QRect(88, 22, 89, 20));
    WeeklyCombo->setAccessibleName(QStringLiteral("День недели"));
    MonthCombo = comboBox({QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),
                           QStringLiteral("Апрель"), QStringLiteral("Май"), QStringLiteral("Июнь"),
                           QStringLiteral("Июль"), QStringLiteral("Август"), QStringLiteral("Сентябрь"),
                           QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"), QStringLiteral("Декабрь")},
                          small, RecurringGroup, QRect(88, 37, 89, 20));
    // Qt names a combo box by its text: the hint, its description, is what says it is the month.
    AccessibleNames::setNamingHint(MonthCombo, QStringLiteral("Месяц"));
    YearEdit = new QLineEdit(RecurringGroup);
    YearEdit->setGeometry(176, 36, 41, 20);
    YearEdit->setReadOnly(true);
    YearEdit->setFont(small);
    AccessibleNames::setNamingHint(YearEdit, QStringLiteral("Год"));
    YearUpDown = new UpDown(RecurringGroup);
    YearUpDown->setGeometry(217, 36, 15, 20);
    YearUpDown->setAccessibleName(QStringLiteral("Год"));
    YearUpDown->setRange(1, 9999);
    YearUpDown->setValue(1);
    YearUpDown->setAssociate(YearEdit);
    Calendar = new MonthCalendar(RecurringGroup);
    Calendar->setGeometry(4, 56, 238, 81);
    Calendar->setFont(small);
    Calendar->setAccessibleName(QStringLiteral("Календарь"));

    OkBtn = new QPushButton(QStringLiteral("OK"), Panel2);
    OkBtn->setGeometry(20, 1, 75, 19);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), Panel2);
    CancelBtn->setGeometry(133, 2, 75, 17);

    const QList<QWidget *> tabOrder = {MessageEdit, TimeMaskEdit, SoundCheck, EverydayRadio, WeeklyRadio, DateRadio,
                                       WeeklyCombo, MonthCombo, YearEdit, Calendar, OkBtn, CancelBtn};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    MessageEdit->setFocus();

    for (QRadioButton *r : {EverydayRadio, WeeklyRadio, DateRadio}) {
        connect(r, &QAbstractButton::toggled, this, [this, r](bool checked) {
            if (checked)
                ErrorBox::guard([&] { EverydayRadioClick(r); });
        });
    }
    connect(MonthCombo, &QComboBox::activated, this, [this] { ErrorBox::guard([&] { MonthComboClick(); }); });
    connect(YearUpDown, &UpDown::stepped, this, [this](bool up) { ErrorBox::guard([&] { YearUpDownClick(up); }); });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    resize(DesignWidth, DesignHeight);
    arrange(); // a hidden window gets its resize event only when shown
    move(DesktopWindow::centredOnPrimary(QSize(DesignWidth, DesignHeight)));

    ErrorBox::guard([&] { FormCreate(); });
}

void TSettingsForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    arrange();
}

// Works from the window's current size and the design constants, never from the previous layout,
// so it may run any number of times with the same result.
void TSettingsForm::arrange()
{
    // Panels and the bevel follow their edges; the controls anchored on both sides stretch.
    const int w = width(), h = height();
    // Negative when the window is narrower than designed. At a width of 151 it is -100:
    // MessageEdit shrinks from 242 to 142, and SoundCheck, designed 61 wide, stops at 0. Widening
    // the window to 251 again brings both back in full.
    const int stretch = w - DesignWidth;
    const auto wide = [stretch](int designed) { return std::max(0, designed + stretch); };
    Panel1->setGeometry(0, 0, w, std::max(0, h - ButtonRowHeight));
    Panel2->setGeometry(0, h - ButtonRowHeight, w, ButtonRowHeight);
    Bevel1->setGeometry(1, 1, std::max(0, w - 2), BevelHeight);
    // Reads the height Panel1 was given just above, so the panel has to be placed first. In a
    // lower window the group keeps its height and slides up over the bevel.
    RecurringGroup->setGeometry(1, Panel1->height() - 1 - GroupHeight, std::max(0, w - 2), GroupHeight);
    MessageEdit->resize(wide(242), MessageEdit->height());
    SoundCheck->resize(wide(61), SoundCheck->height());
    Calendar->resize(wide(238), Calendar->height());
    CancelBtn->resize(wide(75), CancelBtn->height());
}

// The time comes from TimeSource, but the year, weekday and month are read from the calendar, so
// that the lists and the spinner agree with the day it shows.
void TSettingsForm::FormCreate()
{
    TimeMaskEdit->setText(DateText::formatTime(TDateTime::fromTime(TimeSource::now().time())));
    YearUpDown->setValue(Calendar->Year());
    // The remainder turns Qt's 1 to 7, Monday to Sunday, into list positions: Wednesday is 3 and
    // stays 3, Saturday stays 6, Sunday becomes 0.
    WeeklyCombo->setCurrentIndex(Calendar->date().dayOfWeek() % 7); // Qt's Sunday is 7
    MonthCombo->setCurrentIndex(Calendar->Month() - 1);
}

void TSettingsForm::AlarmToForm(const TAlarm &alarm)
{
    MessageEdit->setText(alarm.Message);
    TimeMaskEdit->setText(DateText::formatTime(alarm.Time));
    SoundCheck->setChecked(alarm.PlaySound);
    if (alarm.Recurring == TAlarm::EveryDay) {
        EverydayRadio->setChecked(true);
    } else if (const int entry = weeklyIndex(alarm.Recurring); entry >= 0) {
        WeeklyRadio->setChecked(true);
        WeeklyCombo->setCurrentIndex(entry);
    } else if (alarm.Recurring == TAlarm::OneDate) {
        DateRadio->setChecked(true);
        Calendar->setDate(alarm.Time.date());
        MonthCombo->setCurrentIndex(Calendar->Month() - 1);
        YearUpDown->setValue(Calendar->Year());
    } else {
        // None of the buttons: the rule stays the alarm's own, and the title says which it is.
        for (QRadioButton *r : {EverydayRadio, WeeklyRadio, DateRadio}) {
            r->setAutoExclusive(false);
            r->setChecked(false);
            r->setAutoExclusive(true);
        }
        EverydayRadioClick(nullptr);
        m_keptRule = alarm.Recurring;
        setRecurringTitle(m_keptRule);
    }
}

QString TSettingsForm::timeRefusal(const QString &text)
{
    try {
        DateText::StrToTime(text);
        return {};
    } catch (const std::exception &) {
        return MaskEdit::timeRefusal(text);
    }
}

void TSettingsForm::accept()
{
    // OK with a time that cannot be read closes nothing: the form stays as typed, the refusal is
    // said, and the time box has the focus to be mended.
    if (const QString refused = timeRefusal(TimeMaskEdit->Text()); !refused.isEmpty()) {
        TimeMaskEdit->refuse(refused);
        return;
    }
    QDialog::accept();
}

void TSettingsForm::FormToAlarm(TAlarm &alarm) const
{
    // The time first: when it cannot be read, the alarm is left as it was.
    TAlarm read = alarm;
    read.Time = DateText::StrToTime(TimeMaskEdit->Text());
    read.Message = IniFile::storedForm(MessageEdit->text());
    read.PlaySound = SoundCheck->isChecked();
    if (m_keptRule >= 0) {
        read.Recurring = quint16(m_keptRule);
    } else if (EverydayRadio->isChecked()) {
        read.Recurring = TAlarm::EveryDay;
    } else if (WeeklyRadio->isChecked()) {
        read.Recurring = WeeklyRules[WeeklyCombo->currentIndex()];
    } else {
        read.Recurring = TAlarm::OneDate;
        read.Time = TDateTime::combine(TDateTime::fromDate(Calendar->date()), read.Time);
    }
    alarm = read;
}


QString TSettingsForm::recurringTitle(int keptRule)
{
    if (keptRule < 0)
        return QStringLiteral("запуск .... ");
    return QStringLiteral("запуск .... никогда (правило %1)").arg(keptRule);
}

void TSettingsForm::setRecurringTitle(int keptRule)
{
    const QString title = recurringTitle(keptRule);
    RecurringGroup->setTitle(title);
    // The group as a screen reader names it: "запуск", or "запуск: никогда (правило 11)", without
    // the dots and spaces that only lay the caption out.
    QString name = title;
    name.replace(QRegularExpression(QStringLiteral("\\s*\\.{2,}\\s*")), QStringLiteral(": "));
    if (name.endsWith(QStringLiteral(": ")))
        name.chop(2);
    RecurringGroup->setAccessibleName(name.simplified());
}

void TSettingsForm::EverydayRadioClick(QAbstractButton *sender)
{
    if (sender && m_keptRule >= 0) {
        m_keptRule = -1;
        setRecurringTitle(-1);
    }
    WeeklyCombo->setEnabled(sender == WeeklyRadio);
    for (QWidget *w : std::initializer_list<QWidget *>{MonthCombo, YearEdit, YearUpDown, Calendar})
        w->setEnabled(sender == DateRadio);
}

void TSettingsForm::MonthComboClick()
{
    const int month = MonthCombo->currentIndex() + 1;
    // Choosing the month already shown also raises the signal; leaving here keeps the selected day
    // instead of jumping to the 1st.
    if (Calendar->Month() == month)
        return;
    // From the 1st, so that no day lies beyond the chosen month's length.
    Calendar->setDay(1);
    Calendar->setMonth(month);
}

void TSettingsForm::YearUpDownClick(bool up)
{
    // The calendar only ever holds real dates, so a 29 February is one of a leap year.
    if (Calendar->Month() == 2 && Calendar->Day() == 29)
        Calendar->setDay(28);
    // Steps from the calendar's own year. From 29 February 2024 a step up passes through 28
    // February 2024 to 28 February 2025; without the move to the 28th it would ask for a date that
    // 2025 lacks.
    Calendar->setYear(Calendar->Year() + (up ? 1 : -1));
    YearEdit->setFocus();
}
