#pragma once

#include <QWidget>

namespace platform {
class Button;
class Label;
} // namespace platform

namespace controls {

// The counter control: a number from 1 to 4 between a minus and a plus button. No window
// places it and nothing reads its number; it has no public members and raises no events.
class UserControl1 : public QWidget {
public:
    static constexpr int kWidthTwips = 1260;
    static constexpr int kHeightTwips = 645;

    explicit UserControl1(QWidget* parent = nullptr);

    platform::Button* CountMinus = nullptr;
    platform::Label* countbox = nullptr;
    platform::Button* CountPlus = nullptr;

private:
    void countMinusClick();
    void countPlusClick();
};

} // namespace controls
