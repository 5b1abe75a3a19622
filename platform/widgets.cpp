#include "platform/widgets.h"

#include "platform/forms.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

namespace platform {

void placeTwips(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                        twipsToPixels(height));
}

void moveTwips(QWidget* widget, int left, int top)
{
    widget->move(twipsToPixels(left), twipsToPixels(top));
}

QRect geometryTwips(const QWidget* widget)
{
    const QRect g = widget->geometry();
    return {g.x() * kTwipsPerPixel, g.y() * kTwipsPerPixel, g.width() * kTwipsPerPixel,
            g.height() * kTwipsPerPixel};
}

QPixmap loadPicture(const QString& path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (!image.isNull())
        return QPixmap::fromImage(image);
    return QPixmap(path); // a picture whose name does not tell its format
}

QFont designFont(double pointSize, bool bold)
{
    // MS Sans Serif is about as wide as Arial: prefer a face with Arial's metrics, so that
    // captions fit the stored control sizes.
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    // The design's point sizes were set for 96 dpi screens; keep the same pixel size.
    font.setPixelSize(qRound(pointSize * 96.0 / 72.0));
    font.setBold(bold);
    return font;
}

Label::Label(QWidget* parent, const QString& text) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setAutoFillBackground(true);
}

void Label::setTransparent(bool transparent)
{
    setAutoFillBackground(!transparent);
    setAttribute(Qt::WA_TranslucentBackground, transparent);
}

void Label::setSingleBorder(bool border)
{
    setFrameStyle(border ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
}

void Label::setCentred(bool centred)
{
    setAlignment(centred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
}

void Label::setTextColour(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Disabled, QPalette::WindowText, colour);
    setPalette(p);
}

Picture::Picture(QWidget* parent) : QWidget(parent) {}

void Picture::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void Picture::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

void Picture::mouseReleaseEvent(QMouseEvent* event)
{
    // Disabled widgets receive no mouse events, so a disabled place takes no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        runHandler(this, onClick);
}

Button::Button(QWidget* parent, const QString& caption) : QPushButton(caption, parent)
{
    connect(this, &QPushButton::clicked, this, [this] { runHandler(this, onClick); });
}

ChoiceList::ChoiceList(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int) { runHandler(this, onClick); });
}

void ChoiceList::choose(int index)
{
    setCurrentIndex(index);
    if (index >= 0)
        runHandler(this, onClick);
}

void ChoiceList::showPopup()
{
    runHandler(this, onDropDown);
    QComboBox::showPopup();
}

CheckBox::CheckBox(QWidget* parent, const QString& caption) : QCheckBox(caption, parent)
{
    connect(this, &QCheckBox::clicked, this, [this](bool) { runHandler(this, onClick); });
}

void CheckBox::setTicked(bool ticked)
{
    setChecked(ticked);
    runHandler(this, onClick);
}

QPixmap ImageList::picture(int index) const
{
    if (index < 1 || index > count())
        return {};
    return m_pictures[static_cast<size_t>(index - 1)];
}

} // namespace platform
