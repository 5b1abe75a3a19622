#include "platform/widgets.h"

#include "platform/forms.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QItemDelegate>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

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

namespace {

// A tab inside a name read from a file shows as one blank, not as a jump to a tab stop; so
// does a NUL byte, which the fonts would draw as a box (the name box shows it as a blank too).
QString tabsAsBlanks(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QChar(u'\0'), QLatin1Char(' '));
    return text;
}

// Draws the focus mark wherever the style asks for one: a dotted black frame, drawn whenever
// the control has the focus (the plain style draws a faint tint, and only after the
// keyboard was used). Fields get a solid frame in the selection colour besides their caret.
class DesignStyle : public QProxyStyle {
public:
    explicit DesignStyle(QStyle* base) : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameFocusRect) {
            drawFocusMark(painter, option->rect);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_PanelLineEdit && (option->state & State_HasFocus) &&
            (option->state & State_Enabled)) {
            painter->save();
            painter->setPen(QPen(option->palette.color(QPalette::Highlight), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(option->rect).adjusted(1, 1, -1, -1));
            painter->restore();
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // A style beneath may route its own focus frame past this one: the mark is drawn
        // here, and the control is drawn without its own.
        if (option->state & State_HasFocus) {
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
                button && (element == CE_PushButton || element == CE_CheckBox)) {
                QStyleOptionButton plain = *button;
                plain.state &= ~State_HasFocus;
                QProxyStyle::drawControl(element, &plain, painter, widget);
                drawFocusMark(painter, element == CE_PushButton
                                           ? option->rect.adjusted(4, 4, -4, -4)
                                           : subElementRect(SE_CheckBoxFocusRect, option, widget));
                return;
            }
            if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
                item && element == CE_ItemViewItem) {
                QStyleOptionViewItem plain = *item;
                plain.state &= ~State_HasFocus;
                QProxyStyle::drawControl(element, &plain, painter, widget);
                // Over the selection colour (the folder list's chosen folder) black dots
                // would not be seen: the mark takes the selected text's colour there.
                drawFocusMark(painter, option->rect,
                              (option->state & State_Selected)
                                  ? option->palette.color(QPalette::HighlightedText)
                                  : QColor(Qt::black));
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_ComboBox && (option->state & State_HasFocus))
            drawFocusMark(painter, subControlRect(CC_ComboBox, option, SC_ComboBoxEditField,
                                                  widget).adjusted(0, 1, 0, -1));
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // A drop-down list opens below its box, in the box's colours, not as a menu over it.
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    static void drawFocusMark(QPainter* painter, const QRect& rect,
                              const QColor& colour = Qt::black)
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        QPen pen(colour, 1, Qt::CustomDashLine);
        pen.setDashPattern({1, 1});
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

// Draws the entries of a drop-down list with their tabs as blanks.
class BlankTabsDelegate : public QItemDelegate {
public:
    using QItemDelegate::QItemDelegate;

protected:
    void drawDisplay(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                     const QString& text) const override
    {
        QItemDelegate::drawDisplay(painter, option, rect, tabsAsBlanks(text));
    }
};

} // namespace

QColor menuBarColour()
{
    return QColor(212, 208, 200);
}

QPalette designPalette()
{
    // Computed from the light grey: black texts, white fields, the rest shades of the grey.
    QPalette palette(menuBarColour());
    palette.setColor(QPalette::Highlight, QColor(10, 36, 106));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(128, 128, 128));
    palette.setColor(QPalette::Link, QColor(0, 0, 255));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(128, 128, 128));
    return palette;
}

void useDesignLook()
{
    QStyle* current = QApplication::style();
    QStyle* innermost = current;
    while (auto* proxy = qobject_cast<QProxyStyle*>(innermost))
        innermost = proxy->baseStyle();
    // A desktop's own style may draw the controls in its theme's colours whatever the
    // palette; Fusion draws them in the palette's.
    QStyle* base = innermost && innermost->inherits("QFusionStyle")
                       ? current
                       : QStyleFactory::create(QStringLiteral("Fusion"));
    QApplication::setStyle(new DesignStyle(base ? base : current));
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

void Label::paintEvent(QPaintEvent* event)
{
    QString shown = tabsAsBlanks(text());
    const bool oneLine = !wordWrap() && !shown.contains(QLatin1Char('\n'));
    // The place of the text as the label lays it out: inside the frame and the margin,
    // and indented from a frame on the side the text is aligned to.
    Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    const QFontMetrics metrics = fontMetrics();
    int indentation = indent();
    if (indentation < 0 && frameWidth() > 0)
        indentation = metrics.horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    auto area = [&](Qt::Alignment a) {
        QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        if (indentation > 0) {
            if (a & Qt::AlignLeft)
                r.setLeft(r.left() + indentation);
            if (a & Qt::AlignRight)
                r.setRight(r.right() - indentation);
            if (a & Qt::AlignTop)
                r.setTop(r.top() + indentation);
            if (a & Qt::AlignBottom)
                r.setBottom(r.bottom() - indentation);
        }
        return r;
    };
    const bool fits = !oneLine || metrics.horizontalAdvance(shown) <= area(align).width();
    if (fits && shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    if (!fits) {
        align = (align & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
        shown = metrics.elidedText(shown, Qt::ElideRight, area(align).width());
    }
    QPainter painter(this);
    drawFrame(&painter);
    int flags = int(align);
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    style()->drawItemText(&painter, area(align), flags, palette(), isEnabled(), shown,
                          foregroundRole());
}

StatusBar::StatusBar(QWidget* parent, const QString& text, int heightTwips)
    : Label(parent, text)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFixedHeight(twipsToPixels(heightTwips));
    parent->installEventFilter(this);
    followParent();
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        followParent();
    return Label::eventFilter(watched, event);
}

void StatusBar::followParent()
{
    const QWidget* parent = parentWidget();
    setGeometry(0, parent->height() - height(), parent->width(), height());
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

void Button::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

ChoiceList::ChoiceList(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setItemDelegate(new BlankTabsDelegate(this));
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

void ChoiceList::initStyleOption(QStyleOptionComboBox* option) const
{
    QComboBox::initStyleOption(option);
    option->currentText = tabsAsBlanks(option->currentText);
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
