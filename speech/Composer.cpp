#include "speech/Composer.h"

#include "speech/PiecePlayer.h"

#include <QString>

namespace Composer {
namespace {

// Where each word sits in the voice recording, in milliseconds.
struct Piece
{
    qint32 start;
    qint32 end;
};

constexpr Piece Digits[12] = {
    {0, 250},     // ноль
    {250, 620},   // одна
    {550, 860},   // две
    {855, 1040},  // три
    {1040, 1590}, // четыре
    {1590, 1800}, // пять
    {1800, 2250}, // шесть
    {2250, 2500}, // семь
    {2500, 2900}, // восемь
    {2900, 3330}, // девять
    {3320, 3780}, // десять
    {3780, 4500}, // одиннадцать
};
constexpr Piece Three{855, 1040};          // три, also the first half of 30
constexpr Piece Chetyr{1040, 1485};        // четыр, the first half of 14
constexpr Piece Odin{3780, 4120};          // один, the head of одиннадцать
constexpr Piece Nadtsat{4080, 4520};       // надцать, the tail of одиннадцать
constexpr Piece Dvadtsat{4550, 5200};      // двадцать
constexpr Piece Dva{4550, 4780};           // два, the head of двадцать
constexpr Piece Dtsat{4780, 5200};         // дцать, the tail of двадцать
constexpr Piece Sorok{5200, 5650};         // сорок
constexpr Piece Pyatdesyat{5650, 6250};    // пятьдесят
constexpr Piece Chas{6250, 6570};          // час
constexpr Piece Chasov{6250, 6980};        // часов
constexpr Piece HourA{6980, 7100};         // а, making час into часа
constexpr Piece MinuteA{6980, 7050};       // а, shorter, making минут into минута
constexpr Piece Minut{7230, 7900};         // минут
constexpr Piece Minuty{7230, 7939};        // минуты

void play(PiecePlayer &player, Piece p, qint32 adjust = 0)
{
    player.PlayPiece(p.start, p.end, adjust);
}

void processOnce(const std::function<void()> &processMessages)
{
    if (processMessages)
        processMessages();
}

} // namespace

void SayDigit(PiecePlayer &player, quint16 n)
{
    if (n <= 11)
        play(player, Digits[n]);
}

void SayNumber(PiecePlayer &player, quint16 value, quint16 kind,
               const std::function<void()> &processMessages)
{
    const bool minute = kind == KindMinute;
    processOnce(processMessages);

    if (value < 12) {
        // The digit pieces for 1 and 2 are the feminine forms that go with минута; an hour
        // takes the masculine один and два, cut from одиннадцать and двадцать.
        if (!minute && value == 1)
            play(player, Odin);
        else if (!minute && value == 2)
            play(player, Dva);
        else
            SayDigit(player, value);
    }

    // The units digit of a two-digit value, -1 for any other.
    const QString text = QString::number(value);
    const int d = text.size() == 2 ? text.at(1).digitValue() : -1;

    if (value >= 12 && value < 20) {
        if (value == 14)
            play(player, Chetyr);
        else
            SayDigit(player, quint16(d));
        play(player, Nadtsat);
    }
    if (value >= 20 && value < 30) {
        play(player, Dvadtsat);
        if (value != 20) {
            if (!minute && value == 21)
                play(player, Odin);
            else if (!minute && value == 22)
                play(player, Dva);
            else
                SayDigit(player, quint16(d));
        }
    }
    if (value >= 30 && value < 40) {
        play(player, Three);
        play(player, Dtsat);
        if (value != 30)
            SayDigit(player, quint16(d));
    }
    if (value >= 40 && value < 50) {
        play(player, Sorok);
        if (value != 40)
            SayDigit(player, quint16(d));
    }
    if (value >= 50 && value < 60) {
        play(player, Pyatdesyat);
        if (value != 50)
            SayDigit(player, quint16(d));
    }

    processOnce(processMessages);

    if (minute) {
        // 11 to 14 are said with минут, whatever their last digit.
        if (value >= 11 && value <= 14) {
            play(player, Minut);
            return;
        }
        const int c = d != -1 ? d : value;
        if (c == 1) {
            play(player, Minut, -20);
            play(player, MinuteA);
        } else if (c >= 2 && c <= 4) {
            play(player, Minuty);
        } else if (c == 0 || (c >= 5 && c <= 9)) {
            play(player, Minut);
        }
        return;
    }

    // 11 to 18 decide by their own value; 10, 19 and above by their last digit.
    const int c = d != -1 && (value <= 10 || value >= 19) ? d : value;
    if (c == 1) {
        play(player, Chas);
    } else if (c == 0 || (c >= 5 && c <= 9) || (c >= 11 && c <= 18)) {
        play(player, Chasov);
    } else if (c >= 2 && c <= 4) {
        play(player, Chas);
        play(player, HourA);
    }
}

} // namespace Composer
