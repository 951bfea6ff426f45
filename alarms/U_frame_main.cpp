#include "alarms/U_frame_main.h"

#include "alarms/U_settings.h"
#include "controls/ErrorBox.h"
#include "desktop/AccessibleNames.h"
#include "desktop/ReaderNotice.h"
#include "schedule/AlarmSchedule.h"

#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <utility>

TFrame3::TFrame3(AlarmSchedule &schedule, QWidget *parent)
    : QWidget(parent)
    , m_schedule(schedule)
{
    setObjectName(QStringLiteral("Frame31"));
    resize(291, 195);
    AlarmList = new CheckListBox<TAlarm>(this);
    AlarmList->setGeometry(0, 0, 291, 169);
    AlarmList->setAccessibleName(QStringLiteral("Будильники"));
    AlarmList->setEmptyText(QStringLiteral("Будильников нет"));
    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, 169, 291, 26);
    const auto button = [this](const QString &caption, const QString &hint, int left, int width) {
        auto *b = new QPushButton(caption, Panel1);
        b->setGeometry(left, 0, width, 23);
        AccessibleNames::setNamingHint(b, hint);
        b->setAutoDefault(true); // Return presses it, as Space does (the window is no dialog)
        return b;
    };
    NewBtn = button(QStringLiteral("+"), QStringLiteral("Добавить будильник"), 0, 49);
    EditBtn = button(QStringLiteral("изменить"), QStringLiteral("Изменить данные"), 48, 65);
    DeleteBtn = button(QStringLiteral("---"), QStringLiteral("Удалить будильник"), 112, 49);
    CloseBtn = button(QStringLiteral("Закрыть"), QStringLiteral("Закрыть"), 232, 49);
    connect(NewBtn, &QPushButton::clicked, this, [this] { ErrorBox::guard([&] { NewBtnClick(); }); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { ErrorBox::guard([&] { EditBtnClick(); }); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { ErrorBox::guard([&] { DeleteBtnClick(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });

    // A tick turns the line's alarm on or off.
    connect(AlarmList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int index = AlarmList->row(item);
        if (!m_following && index >= 0 && index < AlarmList->Count() && index < m_schedule.count())
            m_schedule.setOn(index, AlarmList->Checked(index));
    });
    // The buttons follow the selection as soon as it changes, not only when the program idles.
    connect(AlarmList, &QListWidget::itemSelectionChanged, this, [this] { ApplicationEvents1Idle(); });
    connect(&m_schedule, &AlarmSchedule::changed, this, [this] { follow(); });
    follow();
    ApplicationEvents1Idle();
}

int TFrame3::lineOf(quint64 id) const
{
    for (int i = 0; i < AlarmList->Count(); ++i) {
        if (AlarmList->Objects(i)->Id == id)
            return i;
    }
    return -1;
}

void TFrame3::follow()
{
    const bool wasFollowing = std::exchange(m_following, true);
    const int count = m_schedule.count();
    const auto sameFrom = [this](int line, int record, int n) {
        for (int i = 0; i < n; ++i) {
            if (AlarmList->Objects(line + i)->Id != m_schedule.alarm(record + i).Id)
                return false;
        }
        return true;
    };
    const auto addLine = [this](int index) {
        const TAlarm &alarm = m_schedule.alarm(index);
        AlarmList->AddObject(alarm.GetAlarmText(), std::make_unique<TAlarm>(alarm), alarm.GetSpokenText());
    };
    const int lines = AlarmList->Count();
    int first = 0;
    while (first < lines && first < count && AlarmList->Objects(first)->Id == m_schedule.alarm(first).Id)
        ++first;
    if (lines == count + 1 && sameFrom(first + 1, first, count - first)) {
        // One deleted: afterwards no line is selected.
        AlarmList->Delete(first);
    } else if (lines + 1 == count && first == lines) {
        addLine(lines);
    } else if (lines != count || first != lines) {
        // Each record takes over the line that held it, and the selection with it.
        const int selected = AlarmList->ItemIndex();
        const quint64 selectedId = selected < 0 ? 0 : AlarmList->Objects(selected)->Id;
        AlarmList->Clear();
        for (int i = 0; i < count; ++i)
            addLine(i);
        AlarmList->setItemIndex(selectedId ? lineOf(selectedId) : -1);
    }
    for (int i = 0; i < count; ++i) {
        const TAlarm &alarm = m_schedule.alarm(i);
        TAlarm *shown = AlarmList->Objects(i);
        const QString text = alarm.GetAlarmText();
        const QString spoken = alarm.GetSpokenText();
        if (AlarmList->item(i)->text() != text || shown->GetSpokenText() != spoken)
            AlarmList->setText(i, text, spoken);
        *shown = alarm;
        if (AlarmList->Checked(i) != m_schedule.isOn(i))
            AlarmList->setChecked(i, m_schedule.isOn(i));
    }
    ApplicationEvents1Idle();
    m_following = wasFollowing;
}

namespace {

// Holds the schedule's list still while the editor is open, and lets it follow its file again
// when the command that opened the editor ends, however it ends, after the change it made.
class EditorOpen
{
public:
    explicit EditorOpen(AlarmSchedule &schedule)
        : m_schedule(schedule)
    {
        m_schedule.setEditing(true);
    }
    ~EditorOpen() { m_schedule.setEditing(false); }
    EditorOpen(const EditorOpen &) = delete;
    EditorOpen &operator=(const EditorOpen &) = delete;

private:
    AlarmSchedule &m_schedule;
};

} // namespace

bool TFrame3::runEditor(TSettingsForm &editor)
{
    return editor.exec() == QDialog::Accepted;
}

void TFrame3::NewBtnClick()
{
    const EditorOpen open(m_schedule);
    TSettingsForm editor(this);
    if (!runEditor(editor))
        return;
    TAlarm alarm;
    editor.FormToAlarm(alarm);
    m_schedule.add(alarm);
    focusLine(lineOf(alarm.Id));
}

void TFrame3::EditBtnClick()
{
    const int index = AlarmList->ItemIndex();
    if (index < 0)
        return;
    const EditorOpen open(m_schedule);
    TSettingsForm editor(this);
    editor.AlarmToForm(m_schedule.alarm(index));
    if (!runEditor(editor))
        return;
    // The list did not change while the editor was open: the line is still the alarm's.
    // The editor closed with OK only once its time could be read.
    TAlarm alarm = m_schedule.alarm(index);
    editor.FormToAlarm(alarm);
    m_schedule.edit(index, alarm);
    focusLine(lineOf(alarm.Id));
}

void TFrame3::focusLine(int line)
{
    AlarmList->setItemIndex(line);
    // The editor's window is closing: the list's window takes the focus back on the list, the
    // button that opened the editor otherwise (a screen reader told of the selected line would
    // name it while Space pressed that button).
    if (line >= 0)
        AlarmList->setFocus(Qt::OtherFocusReason);
}

bool TFrame3::confirmDelete(const QString &spoken)
{
    QMessageBox question(QMessageBox::Question, ErrorBox::title(),
                         QStringLiteral("Удалить будильник «%1»?").arg(spoken), QMessageBox::NoButton, this);
    question.setTextFormat(Qt::PlainText); // the user's message as typed
    QPushButton *yes = question.addButton(QStringLiteral("Удалить"), QMessageBox::AcceptRole);
    QPushButton *no = question.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    question.setDefaultButton(yes);
    question.setEscapeButton(no);
    question.exec();
    return question.clickedButton() == yes;
}

void TFrame3::DeleteBtnClick()
{
    const int index = AlarmList->ItemIndex();
    if (index < 0)
        return;
    const QString spoken = m_schedule.alarm(index).GetSpokenText();
    {
        // The line asked about stays the alarm's while the question is open.
        const EditorOpen open(m_schedule);
        if (!confirmDelete(spoken))
            return;
        m_schedule.remove(index);
    }
    // The delete button goes off with the selection: the focus goes to the list, not past it.
    ReaderNotice::say(QStringLiteral("Будильник удалён: ") + spoken, AlarmList);
    AlarmList->setFocus(Qt::OtherFocusReason);
}

void TFrame3::ApplicationEvents1Idle()
{
    const bool selected = AlarmList->ItemIndex() >= 0;
    EditBtn->setEnabled(selected);
    DeleteBtn->setEnabled(selected);
}
