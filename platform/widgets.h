#pragma once

#include <functional>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPalette>
#include <QPushButton>

namespace platform {

constexpr int kTwipsPerPixel = 15;

inline int twipsToPixels(int twips)
{
    return (twips + (twips >= 0 ? kTwipsPerPixel / 2 : -kTwipsPerPixel / 2)) / kTwipsPerPixel;
}

// Places a control at a stored place and size, in twips.
void placeTwips(QWidget* widget, int left, int top, int width, int height);
void moveTwips(QWidget* widget, int left, int top);
// Left, top, width and height of a control in twips (from its pixel geometry).
QRect geometryTwips(const QWidget* widget);

// Loads a picture of the program's resources by the format its name ends with. Unlike
// QPixmap(path), it never makes Qt load every image plugin to sniff the file (which a PNG
// file does, costing a good part of the start-up time). A null picture when it fails.
QPixmap loadPicture(const QString& path);

// The design's "MS Sans Serif" at a point size: a similar sans-serif of this machine.
QFont designFont(double pointSize, bool bold);

// The light grey of the menu bar that the windows were drawn for, whatever the desktop's
// theme: the board draws its lines in it on the dark cloth.
QColor menuBarColour();
// The fixed light colours of every form window: black texts, light grey buttons and menu
// bar, white fields and lists. The windows draw their own pictures and were drawn for these
// colours, so a dark desktop theme must not reach them.
QPalette designPalette();
// Sets the program's style once, at start: the application's style (Fusion where the desktop
// asks for another) with a clearly visible focus mark on the control that has the focus, and
// drop-down lists that open below their box in the box's colours.
void useDesignLook();

// A label that shows its text as plain text, never as rich text.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent, const QString& text = {});
    void setTransparent(bool transparent);
    void setSingleBorder(bool border);
    void setCentred(bool centred);
    void setTextColour(const QColor& colour);

protected:
    // A tab shows as a blank; a one-line text wider than the label shows its beginning and
    // ends in an ellipsis, whatever the label's alignment.
    void paintEvent(QPaintEvent* event) override;
};

// A status bar along the bottom edge of its parent, across its whole width, however the
// parent is sized; it keeps its own height.
class StatusBar : public Label {
    Q_OBJECT
public:
    StatusBar(QWidget* parent, const QString& text, int heightTwips);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followParent();
};

// A picture control: shows its picture unscaled from the top-left corner, does not grey
// the picture when disabled, and raises onClick on a click while enabled.
class Picture : public QWidget {
    Q_OBJECT
public:
    explicit Picture(QWidget* parent);
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_picture;
};

// A command button; onClick runs on a click (or its keyboard equivalent).
class Button : public QPushButton {
    Q_OBJECT
public:
    explicit Button(QWidget* parent, const QString& caption);
    std::function<void()> onClick;

protected:
    // Enter presses the button that has the focus, as Space does.
    void keyPressEvent(QKeyEvent* event) override;
};

// A drop-down list from which an entry can only be chosen. It raises onClick whenever an
// entry is chosen, by the user or by the program, also when the program chooses the entry
// that is already chosen; onDropDown when the list opens.
class ChoiceList : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceList(QWidget* parent);
    void choose(int index); // -1 for no entry; raises onClick for a real entry
    std::function<void()> onClick;
    std::function<void()> onDropDown;

protected:
    void showPopup() override;
    void initStyleOption(QStyleOptionComboBox* option) const override;
};

// A check box that raises onClick whenever its state is set, by the user or by the
// program, also to the state it already holds.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent, const QString& caption = {});
    void setTicked(bool ticked);
    std::function<void()> onClick;
};

// An image list: pictures fetched by their index from 1.
class ImageList {
public:
    ImageList() = default;
    explicit ImageList(std::vector<QPixmap> pictures) : m_pictures(std::move(pictures)) {}
    void add(const QPixmap& picture) { m_pictures.push_back(picture); }
    int count() const { return static_cast<int>(m_pictures.size()); }
    // Picture `index` (1 to count()); a null picture out of range.
    QPixmap picture(int index) const;

private:
    std::vector<QPixmap> m_pictures;
};

} // namespace platform
