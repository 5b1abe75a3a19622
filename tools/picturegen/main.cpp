// Draws every picture that the game and the installer show.
//
//   belltrove_picturegen OUTDIR
//
// Run with QT_QPA_PLATFORM=offscreen: painting text needs a GUI application, not a display.

#include "painting.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

using namespace paint;

namespace {

const QColor kGold(232, 190, 70);

QFont titleFont(int pixelSize, bool bold = true)
{
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

void notesAround(QPainter& p, const QRectF& r, int count, QColor colour, unsigned seed)
{
    unsigned s = seed;
    for (int i = 0; i < count; ++i) {
        s = s * 1103515245u + 12345u;
        const double fx = double((s >> 8) % 1000) / 1000.0;
        s = s * 1103515245u + 12345u;
        const double fy = double((s >> 8) % 1000) / 1000.0;
        QColor c = colour;
        c.setAlphaF(float(0.25 + 0.5 * fx * fy));
        eighthNote(p, QPointF(r.left() + fx * r.width(), r.top() + 20 + fy * (r.height() - 20)),
                   10 + 14 * fy, c);
    }
}

// --- icons ---------------------------------------------------------------------------

QImage gameIcon(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QRectF card(s * 0.08, s * 0.04, s * 0.84, s * 0.92);
    QLinearGradient g(card.topLeft(), card.bottomRight());
    g.setColorAt(0, QColor(60, 80, 190));
    g.setColorAt(1, QColor(25, 30, 110));
    p.setPen(QPen(QColor(240, 220, 150), std::max(1.0, s / 24)));
    p.setBrush(g);
    p.drawRoundedRect(card, s * 0.12, s * 0.12);
    bell(p, QRectF(s * 0.22, s * 0.18, s * 0.56, s * 0.64), kGold);
    return img;
}

QImage installerIcon()
{
    QImage img = canvas(48, 48);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    disc(p, QRectF(2, 2, 44, 44));
    eighthNote(p, QPointF(27, 38), 22, QColor(40, 40, 140));
    return img;
}

QImage vodavIcon()
{
    // Sound waves going out both ways from a source: green arcs left and right of a green
    // dot, on a ground that runs from blue at the left to red at the right.
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 32, 0);
    ground.setColorAt(0, QColor(20, 40, 200));
    ground.setColorAt(1, QColor(200, 20, 30));
    p.fillRect(img.rect(), ground);
    const QColor green(40, 230, 60);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawEllipse(QPointF(16, 16), 3, 3);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(green, 2, Qt::SolidLine, Qt::RoundCap));
    for (const double radius : {7.0, 11.5}) {
        const QRectF circle(16 - radius, 16 - radius, 2 * radius, 2 * radius);
        p.drawArc(circle, 135 * 16, 90 * 16); // to the left
        p.drawArc(circle, -45 * 16, 90 * 16); // to the right
    }
    return img;
}

// --- setup, about and installer backgrounds ------------------------------------------

// The setup screen's labels are black on a transparent background, so the picture is light;
// its bell rings in the top right corner, above the lists.
QImage introBackground()
{
    QImage img = canvas(453, 391);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, img.rect(), QColor(252, 246, 226), QColor(222, 232, 248));
    sparkles(p, img.rect(), 60, QColor(255, 215, 120), 5);
    const QPointF bellCentre(424, 22);
    for (int i = 1; i <= 9; ++i) {
        p.setPen(QPen(QColor(200, 160, 60, 80 - i * 8), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(bellCentre, 24.0 * i, 24.0 * i);
    }
    bell(p, QRectF(407, 2, 34, 42), kGold);
    notesAround(p, QRectF(20, 340, 230, 48), 6, QColor(90, 100, 170), 17);
    return img;
}

// The About window's three labels are black and span the middle and lower left; the title
// and the bells keep to the top band.
QImage aboutBackground()
{
    QImage img = canvas(495, 165);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, img.rect(), QColor(250, 240, 210), QColor(226, 232, 246));
    QLinearGradient band(0, 0, 0, 46);
    band.setColorAt(0, QColor(40, 46, 110));
    band.setColorAt(1, QColor(70, 40, 100));
    p.fillRect(QRectF(0, 0, 495, 46), band);
    sparkles(p, QRectF(0, 0, 495, 46), 25, QColor(255, 240, 200), 9);
    bell(p, QRectF(12, 4, 30, 40), kGold);
    bell(p, QRectF(446, 4, 30, 40), kGold);
    p.setPen(QColor(255, 236, 170));
    p.setFont(titleFont(30));
    p.drawText(QRectF(0, 0, 495, 46), Qt::AlignCenter, QStringLiteral("Belltrove!"));
    notesAround(p, QRectF(370, 70, 120, 40), 3, QColor(90, 100, 170), 23);
    return img;
}

QImage installerBackground()
{
    QImage img = canvas(637, 412);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, img.rect(), QColor(214, 226, 246), QColor(160, 180, 222));
    // A large, faint disc behind the list, so that the labels stay readable.
    p.setOpacity(0.35);
    disc(p, QRectF(430, 170, 220, 220));
    p.setOpacity(1.0);
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(QColor(255, 255, 255, 90), 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath wave;
        wave.moveTo(0, 380 - i * 8);
        for (int x = 0; x <= 637; x += 8)
            wave.lineTo(x, 380 - i * 8 + 10 * std::sin(x / (40.0 + i * 9) + i));
        p.drawPath(wave);
    }
    notesAround(p, QRectF(20, 150, 380, 240), 8, QColor(70, 80, 160), 29);
    return img;
}

// --- the board -----------------------------------------------------------------------

QImage boardBackground(int width, int height, unsigned seed)
{
    QImage img = canvas(width, height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A wooden frame around a baize table.
    QLinearGradient wood(0, 0, width, height);
    wood.setColorAt(0, QColor(120, 70, 35));
    wood.setColorAt(0.5, QColor(150, 95, 50));
    wood.setColorAt(1, QColor(95, 52, 25));
    p.fillRect(img.rect(), wood);
    for (int i = 0; i < 40; ++i) {
        p.setPen(QPen(QColor(60, 30, 10, 40), 1));
        p.drawLine(0, i * height / 40 + 2, width, i * height / 40 + (i % 3));
    }
    const QRectF cloth(8, 8, width - 16, height - 16);
    felt(p, cloth, seed);
    return img;
}

void cardShape(QPainter& p, const QRectF& r, const QBrush& fill, QColor edge)
{
    p.setPen(QPen(edge, 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(r, 6, 6);
}

const QRectF kCard(2.5, 2.5, 48, 48);

QImage cardBack()
{
    QImage img = canvas(53, 53);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(kCard.topLeft(), kCard.bottomRight());
    g.setColorAt(0, QColor(70, 90, 200));
    g.setColorAt(1, QColor(28, 32, 120));
    cardShape(p, kCard, g, QColor(240, 225, 170));
    // A diamond lattice and a small bell: the same back on every card.
    p.save();
    p.setClipRect(kCard.adjusted(4, 4, -4, -4));
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    for (int d = -50; d < 100; d += 7) {
        p.drawLine(QPointF(d, 0), QPointF(d + 53, 53));
        p.drawLine(QPointF(d + 53, 0), QPointF(d, 53));
    }
    p.restore();
    p.setPen(QPen(QColor(240, 225, 170, 160), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(kCard.adjusted(4, 4, -4, -4), 4, 4);
    bell(p, QRectF(17, 14, 19, 24), kGold);
    return img;
}

QImage cardTurned()
{
    QImage img = canvas(53, 53);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(kCard.topLeft(), kCard.bottomRight());
    g.setColorAt(0, QColor(255, 252, 236));
    g.setColorAt(1, QColor(236, 222, 180));
    cardShape(p, kCard, g, QColor(150, 110, 40));
    speaker(p, QRectF(10, 12, 34, 29), QColor(200, 90, 40), 3);
    return img;
}

QImage emptyPlace()
{
    QImage img = canvas(53, 53);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The cloth shows through; a faint dashed outline keeps the grid readable.
    p.setPen(QPen(QColor(255, 255, 255, 50), 1.2, Qt::DashLine));
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(kCard, 6, 6);
    return img;
}

// Flash frames 1..4 of a found pair: the card lights up, a star bursts and fades.
QImage flashFrame(int frame)
{
    QImage img = canvas(53, 53);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor glows[] = {QColor(255, 236, 120), QColor(255, 200, 80), QColor(255, 255, 220), QColor(255, 170, 60)};
    QRadialGradient g(kCard.center(), 34);
    g.setColorAt(0, Qt::white);
    g.setColorAt(0.5, glows[frame - 1]);
    g.setColorAt(1, glows[frame - 1].darker(130));
    cardShape(p, kCard, g, QColor(200, 140, 30));
    const double outer = 10 + 4 * frame;
    star(p, kCard.center(), outer, outer * 0.45, frame % 2 ? QColor(255, 250, 230) : kGold);
    sparkles(p, kCard, 6 + frame * 2, Qt::white, unsigned(frame * 13));
    return img;
}

QImage stopSign()
{
    QImage img = canvas(25, 25);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        const double a = std::numbers::pi / 8 + i * std::numbers::pi / 4;
        octagon << QPointF(12.5 + 12 * std::cos(a), 12.5 + 12 * std::sin(a));
    }
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(QColor(200, 30, 30));
    p.drawPolygon(octagon);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 8, 9, 9));
    return img;
}

// --- result screens --------------------------------------------------------------------

// A papered wall, a lamp's glow and a wooden table top: the room of the result screens.
void room(QPainter& p, const QRectF& r, double tableTop, QPointF lamp)
{
    verticalGradient(p, QRectF(r.left(), r.top(), r.width(), tableTop - r.top()), QColor(246, 238, 218), QColor(214, 198, 168));
    p.save();
    for (double x = r.left() + 6; x < r.right(); x += 14)
        p.fillRect(QRectF(x, r.top(), 3, tableTop - r.top()), QColor(150, 120, 80, 14));
    QRadialGradient glow(lamp + QPointF(0, r.height() * 0.2), r.height() * 0.55);
    glow.setColorAt(0, QColor(255, 240, 190, 110));
    glow.setColorAt(1, QColor(255, 220, 150, 0));
    p.fillRect(r, glow);
    QLinearGradient wood(0, tableTop, 0, r.bottom());
    wood.setColorAt(0, QColor(112, 66, 34));
    wood.setColorAt(1, QColor(62, 34, 16));
    p.fillRect(QRectF(r.left(), tableTop, r.width(), r.bottom() - tableTop), wood);
    p.setPen(QPen(QColor(160, 104, 60), 2));
    p.drawLine(QPointF(r.left(), tableTop), QPointF(r.right(), tableTop));
    for (int i = 1; i < 6; ++i) {
        p.setPen(QPen(QColor(70, 38, 16, 60), 1));
        const double y = tableTop + (r.bottom() - tableTop) * i / 6.0;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y + (i % 2 ? 2 : -2)));
    }
    p.restore();
}

void lampShade(QPainter& p, QPointF bottomCentre, double width)
{
    p.save();
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.drawLine(QPointF(bottomCentre.x(), 0), QPointF(bottomCentre.x(), bottomCentre.y() - width * 0.45));
    QPainterPath shade;
    shade.moveTo(bottomCentre.x() - width * 0.18, bottomCentre.y() - width * 0.45);
    shade.lineTo(bottomCentre.x() + width * 0.18, bottomCentre.y() - width * 0.45);
    shade.lineTo(bottomCentre.x() + width * 0.5, bottomCentre.y());
    shade.lineTo(bottomCentre.x() - width * 0.5, bottomCentre.y());
    shade.closeSubpath();
    QLinearGradient g(bottomCentre.x() - width / 2, 0, bottomCentre.x() + width / 2, 0);
    g.setColorAt(0, QColor(30, 70, 40));
    g.setColorAt(0.4, QColor(60, 130, 80));
    g.setColorAt(1, QColor(20, 50, 30));
    p.setBrush(g);
    p.drawPath(shade);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 245, 200));
    p.drawEllipse(QPointF(bottomCentre.x(), bottomCentre.y()), width * 0.16, width * 0.06);
    p.restore();
}

QImage resultBackground()
{
    QImage img = canvas(396, 411);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The black labels of the result screens stand on the lit wall, the light orange
    // congratulations on the dark table top below it.
    room(p, img.rect(), 190, QPointF(350, 40));
    lampShade(p, QPointF(350, 40), 70);
    return img;
}

// The Sound Machine: a circuit board standing in `r` (designed at 101 x 140).
// `lights` 0 leaves its lights dark, 1.. picks which of them are lit; `smoke` 0 is none,
// 1.. how far the puffs have risen; a burnt board is scorched.
void soundMachine(QPainter& p, const QRectF& r, int lights, int smoke, bool burnt)
{
    p.save();
    p.translate(r.topLeft());
    p.scale(r.width() / 101.0, r.height() / 140.0);
    const QRectF board(0, 0, 101, 140);
    QLinearGradient g(board.topLeft(), board.bottomRight());
    g.setColorAt(0, QColor(30, 120, 60));
    g.setColorAt(1, QColor(14, 80, 38));
    p.setPen(QPen(QColor(10, 50, 25), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(board, 5, 5);
    // Copper traces.
    p.setPen(QPen(QColor(200, 160, 70), 1.6));
    const int tracesY[] = {18, 32, 56, 80, 106, 124};
    for (int i = 0; i < 6; ++i) {
        const int y = tracesY[i];
        p.drawLine(QPointF(6, y), QPointF(34 + i * 6, y));
        p.drawLine(QPointF(34 + i * 6, y), QPointF(42 + i * 6, y + 8));
        p.drawLine(QPointF(42 + i * 6, y + 8), QPointF(95, y + 8));
        p.setBrush(QColor(220, 190, 90));
        p.drawEllipse(QPointF(6, y), 2.2, 2.2);
    }
    // Chips, capacitors and a little speaker.
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(QColor(35, 35, 40));
    p.drawRect(QRectF(14, 40, 36, 22));
    p.drawRect(QRectF(56, 88, 30, 18));
    p.setPen(QPen(QColor(190, 190, 190), 1.2));
    for (int i = 0; i < 6; ++i) {
        p.drawLine(QPointF(17 + i * 6, 40), QPointF(17 + i * 6, 36));
        p.drawLine(QPointF(17 + i * 6, 62), QPointF(17 + i * 6, 66));
    }
    p.setPen(QPen(QColor(40, 40, 80), 1));
    p.setBrush(QColor(60, 90, 200));
    p.drawRoundedRect(QRectF(64, 48, 12, 20), 3, 3);
    p.setBrush(QColor(40, 40, 45));
    p.drawRoundedRect(QRectF(80, 52, 12, 16), 3, 3);
    p.setBrush(QColor(50, 50, 55));
    p.drawEllipse(QPointF(30, 100), 16, 16);
    p.setBrush(QColor(90, 90, 100));
    p.drawEllipse(QPointF(30, 100), 7, 7);

    // Six lights along the top edge.
    const QColor colours[] = {QColor(255, 60, 60), QColor(255, 200, 40), QColor(60, 255, 90),
                              QColor(60, 180, 255), QColor(255, 80, 220), QColor(255, 255, 255)};
    for (int i = 0; i < 6; ++i) {
        const QPointF c(12 + i * 15.5, 9);
        const bool on = lights > 0 && ((i + lights) % 3 != 0);
        if (on) {
            QRadialGradient glow(c, 11);
            QColor a = colours[i];
            a.setAlpha(200);
            QColor b = colours[i];
            b.setAlpha(0);
            glow.setColorAt(0, a);
            glow.setColorAt(1, b);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(c, 11, 11);
        }
        p.setPen(QPen(QColor(20, 20, 20), 1));
        p.setBrush(on ? colours[i].lighter(130) : colours[i].darker(350));
        p.drawEllipse(c, 4.2, 4.2);
    }
    if (lights > 0)
        soundWaves(p, QPointF(44, 100), 14 + 4 * ((lights - 1) % 4), 2 + lights % 2, QColor(255, 240, 150, 220), 2);
    if (burnt) {
        // Charred: the whole board darkened, blackest around the chip that blew.
        QRadialGradient soot(QPointF(32, 50), 90);
        soot.setColorAt(0, QColor(10, 6, 2, 220));
        soot.setColorAt(1, QColor(30, 20, 10, 110));
        p.setPen(Qt::NoPen);
        p.setBrush(soot);
        p.drawRoundedRect(board, 5, 5);
    }
    if (burnt || smoke > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 15, 10, 160));
        p.drawEllipse(QPointF(32, 50), 14, 9);
    }
    if (smoke > 0) {
        // Puffs rise from the scorched chip, a little further each frame, with a spark.
        for (int k = 0; k < 6; ++k) {
            const double rise = std::fmod(k * 7.0 + smoke * 7.0, 42.0);
            const QPointF c(32 + 9 * std::sin(rise / 8.0 + k), 42 - rise * 1.9);
            const double radius = 7 + rise / 2.5;
            QRadialGradient puff(c, radius);
            puff.setColorAt(0, QColor(70, 70, 75, int(235 - rise * 4)));
            puff.setColorAt(0.6, QColor(110, 110, 115, int(150 - rise * 3)));
            puff.setColorAt(1, QColor(140, 140, 140, 0));
            p.setBrush(puff);
            p.drawEllipse(c, radius, radius);
        }
        if (smoke % 2 == 1)
            star(p, QPointF(46 + smoke * 2, 40), 6, 2, QColor(255, 230, 90));
    }
    p.restore();
}

// The result screens show this picture and the animation frames on top of their background,
// so both are cut from it at the places the windows give them and blend into the room.
QImage resultBackgroundPart(const QRect& place)
{
    return resultBackground().copy(place).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage statsPicture()
{
    QImage img = resultBackgroundPart(QRect(80, 216, 297, 113));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Four Sound Machines on the table; the third has burnt out.
    for (int i = 0; i < 4; ++i) {
        const QRectF r(22 + i * 68, 20, 50, 70);
        p.fillRect(r.translated(4, 3), QColor(0, 0, 0, 70));
        soundMachine(p, r, i == 2 ? 0 : i + 1, i == 2 ? 3 : 0, i == 2);
    }
    return img;
}

// Frames 1..4: smoke rising from the Sound Machine on the table; 5..8: its lights lit.
QImage machineFrame(int frame)
{
    QImage img = resultBackgroundPart(QRect(272, 104, 113, 185));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF board(14, 40, 85, 118);
    p.fillRect(board.translated(5, 4), QColor(0, 0, 0, 70));
    const bool lit = frame > 4;
    soundMachine(p, board, lit ? frame - 4 : 0, lit ? 0 : frame, false);
    if (lit)
        notesAround(p, QRectF(50, 0, 60, 36), 2, QColor(170, 110, 30), unsigned(frame * 7));
    return img;
}

bool opaque(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) != 255)
                return false;
    return true;
}

struct Picture {
    const char* name;
    std::function<QImage()> draw;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: belltrove_picturegen OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "picturegen: cannot make %s\n", argv[1]);
        return 1;
    }
    std::vector<Picture> pictures = {
        {"intro_background.jpg", introBackground},
        {"game_icon.png", [] { return gameIcon(32); }},
        {"game_icon_16.png", [] { return gameIcon(16); }},
        {"board_1.jpg", [] { return boardBackground(389, 368, 1); }},
        {"board_2.jpg", [] { return boardBackground(464, 418, 2); }},
        {"board_3.jpg", [] { return boardBackground(503, 470, 3); }},
        {"cover_1.png", cardBack},
        {"cover_2.png", cardTurned},
        {"cover_3.png", emptyPlace},
        {"stop.png", stopSign},
        {"result_background.jpg", resultBackground},
        {"stats_picture.jpg", statsPicture},
        {"about_background.png", aboutBackground},
        {"installer_background.png", installerBackground},
        {"installer_icon.png", installerIcon},
        {"vodav.png", vodavIcon},
    };
    for (int i = 1; i <= 4; ++i)
        pictures.push_back({nullptr, [i] { return flashFrame(i); }});
    for (int i = 1; i <= 8; ++i)
        pictures.push_back({nullptr, [i] { return machineFrame(i); }});

    int flash = 4, machine = 1;
    for (const Picture& picture : pictures) {
        QString name = picture.name ? QString::fromLatin1(picture.name) : QString();
        if (name.isEmpty())
            name = flash <= 7 ? QStringLiteral("cover_%1.png").arg(flash++)
                              : QStringLiteral("machine_%1.png").arg(machine++);
        QImage image = picture.draw();
        const bool jpeg = name.endsWith(QLatin1String(".jpg"));
        // Pictures without transparency are stored without an alpha channel, as 24-bit colour.
        if (jpeg || opaque(image))
            image = image.convertToFormat(QImage::Format_RGB32);
        if (!image.save(out.filePath(name), jpeg ? "JPG" : "PNG", jpeg ? 90 : -1)) {
            std::fprintf(stderr, "picturegen: cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
