#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace paint {

// A canvas of the given size, filled with `fill`, ready for antialiased painting.
QImage canvas(int width, int height, QColor fill = Qt::transparent);

void verticalGradient(QPainter& p, const QRectF& r, QColor top, QColor bottom);
// Soft glowing dots, placed from a fixed seed so each build draws the same picture.
void sparkles(QPainter& p, const QRectF& r, int count, QColor colour, unsigned seed);
// A green baize cloth with a faint weave.
void felt(QPainter& p, const QRectF& r, unsigned seed);

// A hand bell, its mouth at the bottom of `r`.
void bell(QPainter& p, const QRectF& r, QColor body);
// An eighth note whose head sits at `head`; `size` is the stem's height.
void eighthNote(QPainter& p, QPointF head, double size, QColor colour);
// A loudspeaker with sound waves, filling `r`.
void speaker(QPainter& p, const QRectF& r, QColor colour, int waves);
// Concentric arcs of a sound leaving the point `from` to the right.
void soundWaves(QPainter& p, QPointF from, double radius, int count, QColor colour, double width);
// A compact disc.
void disc(QPainter& p, const QRectF& r);
// A five-pointed star.
void star(QPainter& p, QPointF centre, double outer, double inner, QColor fill);

} // namespace paint
