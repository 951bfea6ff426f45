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

// The words the pieces say, as they are written: a word may be said by several pieces (четыр and
// надцать) and a piece may say a word's head only. The digits' words are those of Digits, in the
// feminine form that goes with минута.
constexpr const char16_t *DigitWords[12] = {u"ноль",  u"одна",  u"две",    u"три",    u"четыре", u"пять",
                                            u"шесть", u"семь",  u"восемь", u"девять", u"десять", u"одиннадцать"};
// 10 to 19 as one word each: пять and надцать are written пятнадцать.
constexpr const char16_t *TeenWords[10] = {u"десять",     u"одиннадцать", u"двенадцать",   u"тринадцать",
                                           u"четырнадцать", u"пятнадцать", u"шестнадцать", u"семнадцать",
                                           u"восемнадцать", u"девятнадцать"};

void play(PiecePlayer &player, Piece p, qint32 adjust = 0)
{
    player.PlayPiece(p.start, p.end, adjust);
}

// Tells the player the word that the pieces played next say.
void word(PiecePlayer &player, const char16_t *text)
{
    player.Word(QString::fromUtf16(text));
}

void processOnce(const std::function<void()> &processMessages)
{
    if (processMessages)
        processMessages();
}

} // namespace

void SayDigit(PiecePlayer &player, quint16 n)
{
    if (n > 11)
        return;
    word(player, DigitWords[n]);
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
        if (!minute && value == 1) {
            word(player, u"один");
            play(player, Odin);
        } else if (!minute && value == 2) {
            word(player, u"два");
            play(player, Dva);
        } else {
            SayDigit(player, value);
        }
    }

    // The units digit of a two-digit value, -1 for any other.
    const QString text = QString::number(value);
    const int d = text.size() == 2 ? text.at(1).digitValue() : -1;

    if (value >= 12 && value < 20) {
        // One word of two pieces: the digit's (четыр for 14) and надцать.
        word(player, TeenWords[value - 10]);
        play(player, value == 14 ? Chetyr : Digits[d]);
        play(player, Nadtsat);
    }
    if (value >= 20 && value < 30) {
        word(player, u"двадцать");
        play(player, Dvadtsat);
        if (value != 20) {
            if (!minute && value == 21) {
                word(player, u"один");
                play(player, Odin);
            } else if (!minute && value == 22) {
                word(player, u"два");
                play(player, Dva);
            } else {
                SayDigit(player, quint16(d));
            }
        }
    }
    if (value >= 30 && value < 40) {
        word(player, u"тридцать");
        play(player, Three);
        play(player, Dtsat);
        if (value != 30)
            SayDigit(player, quint16(d));
    }
    if (value >= 40 && value < 50) {
        word(player, u"сорок");
        play(player, Sorok);
        if (value != 40)
            SayDigit(player, quint16(d));
    }
    if (value >= 50 && value < 60) {
        word(player, u"пятьдесят");
        play(player, Pyatdesyat);
        if (value != 50)
            SayDigit(player, quint16(d));
    }

    processOnce(processMessages);

    if (minute) {
        // 11 to 14 are said with минут, whatever their last digit.
        if (value >= 11 && value <= 14) {
            word(player, u"минут");
            play(player, Minut);
            return;
        }
        const int c = d != -1 ? d : value;
        if (c == 1) {
            word(player, u"минута");
            play(player, Minut, -20);
            play(player, MinuteA);
        } else if (c >= 2 && c <= 4) {
            word(player, u"минуты");
            play(player, Minuty);
        } else if (c == 0 || (c >= 5 && c <= 9)) {
            word(player, u"минут");
            play(player, Minut);
        }
        return;
    }

    // 11 to 18 decide by their own value; 10, 19 and above by their last digit.
    const int c = d != -1 && (value <= 10 || value >= 19) ? d : value;
    if (c == 1) {
        word(player, u"час");
        play(player, Chas);
    } else if (c == 0 || (c >= 5 && c <= 9) || (c >= 11 && c <= 18)) {
        word(player, u"часов");
        play(player, Chasov);
    } else if (c >= 2 && c <= 4) {
        word(player, u"часа");
        play(player, Chas);
        play(player, HourA);
    }
}

} // namespace Composer
