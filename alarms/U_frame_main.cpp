#include "alarms/U_frame_main.h"

#include "alarms/U_settings.h"
#include "controls/ErrorBox.h"
#include "platform/TimeSource.h"

#include <QPushButton>

#include <cstdlib>

TFrame3::TFrame3(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Frame31"));
    resize(291, 195);
    AlarmList = new CheckListBox<TAlarm>(this);
    AlarmList->setGeometry(0, 0, 291, 169);
    AlarmList->setAccessibleName(QStringLiteral("Будильники"));
    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, 169, 291, 26);
    const auto button = [this](const QString &caption, const QString &hint, int left, int width) {
        auto *b = new QPushButton(caption, Panel1);
        b->setGeometry(left, 0, width, 23);
        b->setToolTip(hint);
        b->setAccessibleName(hint);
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

    Timer1 = new SecondTimer(2000, this);
    connect(Timer1, &SecondTimer::timeout, this, [this] { ErrorBox::guard([&] { Timer1Timer(); }); });
    Timer1->start();

    // Unticking a line silences its alarm: what was put off from it goes too.
    connect(AlarmList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int index = AlarmList->row(item);
        if (index >= 0 && index < AlarmList->Count() && !AlarmList->Checked(index) && Snoozed.dropFor(AlarmList->Objects(index)->Id))
            Q_EMIT snoozedDropped();
    });
    // The buttons follow the selection as soon as it changes, not only when the program idles.
    connect(AlarmList, &QListWidget::itemSelectionChanged, this, [this] { ApplicationEvents1Idle(); });
    ApplicationEvents1Idle();
}

int TFrame3::AddAlarm(std::unique_ptr<TAlarm> alarm)
{
    const QString text = alarm->GetAlarmText();
    const QString spoken = alarm->GetSpokenText();
    const int index = AlarmList->AddObject(text, std::move(alarm), spoken);
    AlarmList->setChecked(index, true);
    return index;
}

namespace {

// Tells the frame's listeners that the editor has closed when the command that opened it ends,
// however it ends.
class EditorClosing
{
public:
    explicit EditorClosing(TFrame3 *frame)
        : m_frame(frame)
    {
    }
    ~EditorClosing() { Q_EMIT m_frame->editorClosed(); }
    EditorClosing(const EditorClosing &) = delete;
    EditorClosing &operator=(const EditorClosing &) = delete;

private:
    TFrame3 *m_frame;
};

} // namespace

bool TFrame3::runEditor(TSettingsForm &editor)
{
    m_editing = true;
    const bool accepted = editor.exec() == QDialog::Accepted;
    m_editing = false;
    return accepted;
}

void TFrame3::NewBtnClick()
{
    const EditorClosing closing(this);
    TSettingsForm editor(this);
    if (!runEditor(editor))
        return;
    auto alarm = std::make_unique<TAlarm>();
    editor.FormToAlarm(*alarm);
    Unsaved.added(*alarm);
    const int index = AddAlarm(std::move(alarm));
    AlarmList->setItemIndex(index);
    Q_EMIT changed();
}

void TFrame3::EditBtnClick()
{
    const int index = AlarmList->ItemIndex();
    if (index < 0)
        return;
    const EditorClosing closing(this);
    TSettingsForm editor(this);
    editor.AlarmToForm(*AlarmList->Objects(index));
    if (!runEditor(editor))
        return;
    // The list did not change while the editor was open: the line is still the alarm's.
    TAlarm *alarm = AlarmList->Objects(index);
    const TAlarm before = *alarm;
    try {
        editor.FormToAlarm(*alarm);
    } catch (...) {
        // The message was taken before the time failed to convert: the alarm has changed.
        Unsaved.edited(index, before, *alarm);
        Q_EMIT changed();
        throw;
    }
    Unsaved.edited(index, before, *alarm);
    // What was put off from it stays, and comes as it was put off.
    Snoozed.rekey(alarm->Id, AlarmKey(index));
    AlarmList->setText(index, alarm->GetAlarmText(), alarm->GetSpokenText());
    AlarmList->setItemIndex(index);
    Q_EMIT changed();
}

void TFrame3::DeleteBtnClick()
{
    const int index = AlarmList->ItemIndex();
    if (index < 0)
        return;
    Unsaved.deleted(index, *AlarmList->Objects(index));
    // The user wants no more of it: what was put off from it goes too.
    Snoozed.dropFor(AlarmList->Objects(index)->Id);
    AlarmList->Delete(index);
    Q_EMIT changed();
}

void TFrame3::ReplaceAlarms(std::vector<std::unique_ptr<TAlarm>> alarms)
{
    Q_ASSERT(!m_editing);
    Unsaved.replay(alarms);
    const int count = AlarmList->Count();
    bool same = size_t(count) == alarms.size();
    for (int i = 0; same && i < count; ++i)
        same = AlarmList->Objects(i)->SameInFile(*alarms[size_t(i)]);
    if (same)
        return;

    // Each alarm takes over the line that held it, the nearest one first where several did.
    const int selected = AlarmList->ItemIndex();
    std::vector<bool> taken(size_t(count), false);
    std::vector<bool> ticks(alarms.size(), true);
    int newSelected = -1;
    for (size_t k = 0; k < alarms.size(); ++k) {
        int best = -1;
        for (int i = 0; i < count; ++i) {
            if (!taken[size_t(i)] && AlarmList->Objects(i)->SameInFile(*alarms[k])
                && (best < 0 || std::abs(i - int(k)) < std::abs(best - int(k))))
                best = i;
        }
        if (best < 0)
            continue;
        taken[size_t(best)] = true;
        ticks[k] = AlarmList->Checked(best);
        alarms[k]->Id = AlarmList->Objects(best)->Id;
        alarms[k]->Shown = AlarmList->Objects(best)->Shown;
        alarms[k]->CheckedMinute = AlarmList->Objects(best)->CheckedMinute;
        alarms[k]->CheckedAt = AlarmList->Objects(best)->CheckedAt;
        if (best == selected)
            newSelected = int(k);
    }
    AlarmList->Clear();
    for (size_t k = 0; k < alarms.size(); ++k) {
        const QString text = alarms[k]->GetAlarmText();
        const QString spoken = alarms[k]->GetSpokenText();
        const int index = AlarmList->AddObject(text, std::move(alarms[k]), spoken);
        AlarmList->setChecked(index, ticks[k]);
    }
    AlarmList->setItemIndex(newSelected);
    ApplicationEvents1Idle();
    // What was put off from an alarm that the file no longer holds goes with it, as when the
    // alarm is deleted in the list.
    Snoozed.keepOnly([this](quint64 id) { return !KeyOfAlarm(id).isEmpty(); });
    Snoozed.rekeyAll([this](quint64 id) { return KeyOfAlarm(id); });
}

QString TFrame3::AlarmKey(int index) const
{
    const TAlarm *alarm = AlarmList->Objects(index);
    int alike = 1;
    for (int i = 0; i < index; ++i)
        alike += AlarmList->Objects(i)->SameInFile(*alarm);
    const QString key = alarm->FileKey();
    return alike == 1 ? key : key + QStringLiteral("\n%1").arg(alike);
}

QString TFrame3::KeyOfAlarm(quint64 id) const
{
    for (int i = 0; i < AlarmList->Count(); ++i) {
        if (AlarmList->Objects(i)->Id == id)
            return AlarmKey(i);
    }
    return QString();
}

quint64 TFrame3::AlarmOfKey(const QString &key) const
{
    for (int i = 0; i < AlarmList->Count(); ++i) {
        if (AlarmKey(i) == key)
            return AlarmList->Objects(i)->Id;
    }
    return 0;
}

void TFrame3::ResumeFrom(const QDateTime &moment)
{
    m_resumedFrom = moment;
    for (int i = 0; i < AlarmList->Count(); ++i)
        AlarmList->Objects(i)->ResumeFrom(moment);
}

void TFrame3::Timer1Timer()
{
    // One moment for every line, so that "handled up to" holds for all of them.
    const QDateTime now = TimeSource::now();
    // A reminder opens its box and returns at once, so one box left open never holds up the
    // checks of the other alarms, nor the next checks of this one.
    bool handled = false;
    const int count = AlarmList->Count();
    for (int i = 0; i < count; ++i) {
        TAlarm *alarm = AlarmList->Objects(i);
        if (AlarmList->Checked(i))
            handled = alarm->CheckAlarm(now) || handled;
        else
            handled = alarm->PassOver(now) || handled;
    }
    handled = Snoozed.check(now) || handled;
    // A clock set back repeats moments already handled: what was handled stays so.
    for (const QDateTime &t : {m_resumedFrom, now}) {
        if (t.isValid() && (!m_checkedUpTo.isValid() || t > m_checkedUpTo))
            m_checkedUpTo = t;
    }
    Q_EMIT checked(handled);
}

void TFrame3::ApplicationEvents1Idle()
{
    const bool selected = AlarmList->ItemIndex() >= 0;
    EditBtn->setEnabled(selected);
    DeleteBtn->setEnabled(selected);
}
