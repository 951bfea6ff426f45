#include "alarms/U_frame_main.h"

#include "alarms/U_settings.h"
#include "platform/ErrorBox.h"

#include <QPushButton>
#include <QTimer>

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

    Timer1 = new QTimer(this);
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, [this] { ErrorBox::guard([&] { Timer1Timer(); }); });
    Timer1->start();

    // The buttons follow the selection as soon as it changes, not only when the program idles.
    connect(AlarmList, &QListWidget::itemSelectionChanged, this, [this] { ApplicationEvents1Idle(); });
    ApplicationEvents1Idle();
}

int TFrame3::AddAlarm(std::unique_ptr<TAlarm> alarm)
{
    const QString text = alarm->GetAlarmText();
    const int index = AlarmList->AddObject(text, std::move(alarm));
    AlarmList->setChecked(index, true);
    return index;
}

void TFrame3::NewBtnClick()
{
    TSettingsForm editor(this);
    if (editor.exec() != QDialog::Accepted)
        return;
    auto alarm = std::make_unique<TAlarm>();
    editor.FormToAlarm(*alarm);
    const int index = AddAlarm(std::move(alarm));
    AlarmList->setItemIndex(index);
    Q_EMIT changed();
}

void TFrame3::EditBtnClick()
{
    const int index = AlarmList->ItemIndex();
    if (index < 0)
        return;
    TAlarm *alarm = AlarmList->Objects(index);
    TSettingsForm editor(this);
    editor.AlarmToForm(*alarm);
    if (editor.exec() != QDialog::Accepted)
        return;
    try {
        editor.FormToAlarm(*alarm);
    } catch (...) {
        // The message was taken before the time failed to convert: the alarm has changed.
        Q_EMIT changed();
        throw;
    }
    AlarmList->setText(index, alarm->GetAlarmText());
    AlarmList->setItemIndex(index);
    Q_EMIT changed();
}

void TFrame3::DeleteBtnClick()
{
    const int index = AlarmList->ItemIndex();
    if (index < 0)
        return;
    AlarmList->Delete(index);
    Q_EMIT changed();
}

void TFrame3::Timer1Timer()
{
    // A reminder opens its box and returns at once, so one box left open never holds up the
    // checks of the other alarms, nor the next checks of this one.
    const int count = AlarmList->Count();
    for (int i = 0; i < count; ++i) {
        if (AlarmList->Checked(i))
            AlarmList->Objects(i)->CheckAlarm();
    }
}

void TFrame3::ApplicationEvents1Idle()
{
    const bool selected = AlarmList->ItemIndex() >= 0;
    EditBtn->setEnabled(selected);
    DeleteBtn->setEnabled(selected);
}
