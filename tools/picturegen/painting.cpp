/*
 * Drawing helpers that paint shapes onto a QPainter the caller already has open. They are usually
 * used on an image from canvas. Most helpers wrap their pen, brush and transform changes in
 * save/restore, so the caller's painter state is the same afterwards. Random placement comes from
 * a small seeded generator: the same seed gives the same picture. speaker draws its waves by
 * calling soundWaves.
 */
#include "painting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace paint {

namespace {

// Linear congruential generator. Unsigned arithmetic wraps modulo 2^32, so the update is well
// defined for any seed.
struct Lcg {
    unsigned state;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        // Takes bits 8 to 31 of the state and divides by 2^24, giving a value in [0, 1) that never
        // reaches 1.
        return double((state >> 8) & 0xFFFFFF) / double(0x1000000);
    }
};

} // namespace

QImage canvas(int width, int height, QColor fill)
{
    // Premultiplied ARGB, so the default transparent fill leaves every pixel at zero.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

void verticalGradient(QPainter& p, const QRectF& r, QColor top, QColor bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

void sparkles(QPainter& p, const QRectF& r, int count, QColor colour, unsigned seed)
{
    // Each call seeds its own generator, so the dots depend only on the seed and not on earlier
    // calls. The order of the next() calls (x, y, radius, alpha) fixes the picture, so reordering
    // them changes every output.
    Lcg rng{seed};
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF c(r.left() + rng.next() * r.width(), r.top() + rng.next() * r.height());
        const double radius = 1.0 + rng.next() * 3.5;
        // Gradient and ellipse share the radius 2 * radius, so each dot fades to fully transparent
        // at its own edge. Radius lies in [1, 4.5), so a dot spans up to 9 pixels each way.
        QRadialGradient g(c, radius * 2);
        QColor inner = colour;
        inner.setAlphaF(float(0.3 + 0.6 * rng.next()));
        QColor outer = colour;
        outer.setAlpha(0);
        g.setColorAt(0, inner);
        g.setColorAt(1, outer);
        p.setBrush(g);
        p.drawEllipse(c, radius * 2, radius * 2);
    }
    p.restore();
}

void felt(QPainter& p, const QRectF& r, unsigned seed)
{
    QRadialGradient g(r.center(), std::max(r.width(), r.height()) * 0.75);
    g.setColorAt(0, QColor(34, 120, 70));
    g.setColorAt(1, QColor(12, 62, 36));
    p.fillRect(r, g);
    // The weave: thin random strokes a shade lighter or darker than the cloth.
    Lcg rng{seed};
    p.save();
    // One stroke per 60 square pixels. A 373 x 352 cloth gets 131296 / 60, truncated to 2188
    // strokes.
    for (int i = 0; i < int(r.width() * r.height() / 60); ++i) {
        const QPointF a(r.left() + rng.next() * r.width(), r.top() + rng.next() * r.height());
        const double angle = rng.next() * std::numbers::pi;
        const double len = 2 + rng.next() * 4;
        p.setPen(QPen(rng.next() < 0.5 ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 18), 1));
        p.drawLine(a, a + QPointF(std::cos(angle) * len, std::sin(angle) * len));
    }
    p.restore();
}

void bell(QPainter& p, const QRectF& r, QColor body)
{
    p.save();
    const double w = r.width(), h = r.height();
    const double x = r.left(), y = r.top();
    QPainterPath path;
    // The outline runs from the top centre down the right side to the flared lip at 0.86 of the
    // height. It then goes straight across the mouth and back up the mirrored left side.
    path.moveTo(x + w * 0.5, y + h * 0.08);
    path.cubicTo(x + w * 0.78, y + h * 0.08, x + w * 0.8, y + h * 0.45, x + w * 0.82, y + h * 0.62);
    path.cubicTo(x + w * 0.84, y + h * 0.75, x + w * 0.98, y + h * 0.8, x + w, y + h * 0.86);
    path.lineTo(x, y + h * 0.86);
    path.cubicTo(x + w * 0.02, y + h * 0.8, x + w * 0.16, y + h * 0.75, x + w * 0.18, y + h * 0.62);
    path.cubicTo(x + w * 0.2, y + h * 0.45, x + w * 0.22, y + h * 0.08, x + w * 0.5, y + h * 0.08);
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, body.darker(160));
    g.setColorAt(0.35, body.lighter(150));
    g.setColorAt(0.6, body);
    g.setColorAt(1, body.darker(200));
    p.setPen(QPen(body.darker(250), std::max(0.6, w / 40)));
    p.setBrush(g);
    p.drawPath(path);
    // The handle knob and the clapper.
    p.setBrush(body.darker(130));
    // The knob sits at 0.06 of the height, over the top of the outline. The clapper sits at 0.92,
    // below the mouth.
    p.drawEllipse(QPointF(x + w * 0.5, y + h * 0.06), w * 0.08, h * 0.06);
    p.setBrush(body.darker(180));
    p.drawEllipse(QPointF(x + w * 0.5, y + h * 0.92), w * 0.1, h * 0.07);
    p.restore();
}

void eighthNote(QPainter& p, QPointF head, double size, QColor colour)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Everything below is relative to the note head. The inner save/restore limits the -25 degree
    // tilt to the head, so the stem stays vertical.
    p.translate(head);
    p.save();
    p.rotate(-25);
    p.drawEllipse(QPointF(0, 0), size * 0.2, size * 0.14);
    p.restore();
    const double stemX = size * 0.17;
    p.setPen(QPen(colour, std::max(1.0, size * 0.07), Qt::SolidLine, Qt::FlatCap));
    // The stem rises from just above the head to -size, which is why `size` is the stem's height.
    p.drawLine(QPointF(stemX, -size * 0.05), QPointF(stemX, -size));
    QPainterPath flag;
    flag.moveTo(stemX, -size);
    flag.cubicTo(stemX + size * 0.1, -size * 0.7, stemX + size * 0.4, -size * 0.65, stemX + size * 0.25, -size * 0.35);
    p.setBrush(Qt::NoBrush);
    p.drawPath(flag);
    p.restore();
}

void soundWaves(QPainter& p, QPointF from, double radius, int count, QColor colour, double width)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= count; ++i) {
        QColor c = colour;
        // Each arc is 20% fainter than the one before. With count 3, the arcs get 1.0, 0.8 and 0.6
        // of colour's alpha.
        c.setAlphaF(float(colour.alphaF() * (1.0 - 0.2 * (i - 1))));
        p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
        // Radii step evenly up to `radius` itself; a count of 0 draws nothing.
        const double rr = radius * i / count;
        // Qt angles are in sixteenths of a degree: a 90 degree span starting at -45, centred on
        // the rightward axis.
        p.drawArc(QRectF(from.x() - rr, from.y() - rr, 2 * rr, 2 * rr), -45 * 16, 90 * 16);
    }
    p.restore();
}

void speaker(QPainter& p, const QRectF& r, QColor colour, int waves)
{
    p.save();
    const double w = r.width(), h = r.height();
    QPainterPath cone;
    // A box from 0.08 to 0.26 of the width flares into a cone reaching 0.48 of the width. The
    // waves start at 0.5, just past the cone, and reach 0.95.
    cone.moveTo(r.left() + w * 0.08, r.top() + h * 0.36);
    cone.lineTo(r.left() + w * 0.26, r.top() + h * 0.36);
    cone.lineTo(r.left() + w * 0.48, r.top() + h * 0.14);
    cone.lineTo(r.left() + w * 0.48, r.top() + h * 0.86);
    cone.lineTo(r.left() + w * 0.26, r.top() + h * 0.64);
    cone.lineTo(r.left() + w * 0.08, r.top() + h * 0.64);
    cone.closeSubpath();
    p.setPen(QPen(colour.darker(200), std::max(0.5, w / 40)));
    p.setBrush(colour);
    p.drawPath(cone);
    soundWaves(p, QPointF(r.left() + w * 0.5, r.center().y()), w * 0.45, waves, colour, std::max(1.0, w / 14));
    p.restore();
}

void disc(QPainter& p, const QRectF& r)
{
    p.save();
    // The first and last stops share a colour, so the sweep has no seam where it wraps around.
    QConicalGradient g(r.center(), 30);
    g.setColorAt(0.0, QColor(210, 210, 225));
    g.setColorAt(0.15, QColor(255, 210, 240));
    g.setColorAt(0.3, QColor(190, 240, 255));
    g.setColorAt(0.5, QColor(225, 225, 235));
    g.setColorAt(0.65, QColor(255, 250, 200));
    g.setColorAt(0.8, QColor(200, 255, 215));
    g.setColorAt(1.0, QColor(210, 210, 225));
    p.setPen(QPen(QColor(120, 120, 140), std::max(0.6, r.width() / 60)));
    p.setBrush(g);
    p.drawEllipse(r);
    // For a 44-wide disc, hole is 7.04: the light ring has radius 11.26 and the dark centre 4.22.
    const double hole = r.width() * 0.16;
    p.setBrush(QColor(240, 240, 245));
    p.drawEllipse(r.center(), hole * 1.6, hole * 1.6);
    p.setBrush(QColor(50, 50, 70));
    p.drawEllipse(r.center(), hole * 0.6, hole * 0.6);
    p.restore();
}

void star(QPainter& p, QPointF centre, double outer, double inner, QColor fill)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, alternating outer and inner radius. They start at -90
        // degrees, which points straight up because y grows downward.
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double rr = i % 2 == 0 ? outer : inner;
        const QPointF pt(centre.x() + rr * std::cos(a), centre.y() + rr * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    p.save();
    p.setPen(QPen(fill.darker(160), std::max(0.5, outer / 12)));
    p.setBrush(fill);
    p.drawPath(path);
    p.restore();
}

} // namespace paint
