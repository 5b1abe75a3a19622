#pragma once

#include <functional>
#include <optional>
#include <memory>
#include <vector>

#include <QMainWindow>
#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QString>

class QDialog;
class QMenu;
class QAction;
class QPushButton;
class QKeySequence;

namespace platform {

class Clock;
class Form;
class Timer;

// The window of a form: a menu bar, a client area sized in twips below it, a background
// picture drawn unscaled from the client area's top-left corner.
class FormWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit FormWindow(Form& form);
    ~FormWindow() override;

    // The client area, where the controls are placed (coordinates in twips through
    // placeTwips()).
    QWidget* client() const { return m_client; }

    void setClientSizeTwips(int widthTwips, int heightTwips);
    void setBackground(const QPixmap& picture);
    // Fixed single border without minimise and maximise boxes, or a sizable window.
    void setFixedBorder(bool fixed);
    void centreOnScreen();
    // Windows open centred unless told otherwise (a window with a stored place).
    void setOpensCentred(bool centred) { m_opensCentred = centred; }
    bool opensCentred() const { return m_opensCentred; }
    // Opens the window with its client area at a stored place on the screen, in twips.
    void moveClientToTwips(int leftTwips, int topTwips);
    void placeClient();
    // Centres the window or puts its client area at its stored place, frame included as far
    // as the window manager has told it; placed again when the frame becomes known later.
    void place();

    // The window's default button: Enter presses it while the focus is on a control that
    // is not a button, and it wears the default frame while no other button has the focus.
    void setDefaultButton(QPushButton* button);
    // The window's cancel button: Esc presses it.
    void setCancelButton(QPushButton* button);

    // Adds a menu entry; `text` may mark its selecting letter with "&".
    QMenu* addMenu(const QString& text);
    QAction* addMenuEntry(QMenu* menu, const QString& text, std::function<void()> handler,
                          const QKeySequence* shortcut = nullptr);

    // Key presses that reach the window itself (Form KeyPress), with the character code.
    std::function<void(int)> onKeyPress;

    // A new, stopped window timer that belongs to this window: it ends (stops for good and
    // is destroyed) when the window closes, also from inside its own tick.
    Timer* createTimer(Clock& clock);
    // Ends every timer of the window.
    void endTimers();

    // A modal box asked while this window's handler runs: it ends (as if declined) when
    // the window closes.
    void endsWithWindow(QDialog* box);
    // The form has let the window go: it is hidden and is destroyed once no handler of it
    // runs any more.
    bool released() const { return m_released; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The frame (title bar, borders) that the window manager put around the window; none
    // before the window shows or without a window manager.
    QMargins frameExtents() const;
    // Moves the window's inside (menu bar and client area) to `inside`, placed with the
    // frame `extents`, its frame's top-left corner kept on the screen's available area.
    void moveWindowTo(const QPoint& inside, const QMargins& extents);
    // The screen's area that windows may take (without panels); none without a screen.
    std::optional<QRect> availableArea() const;
    // The default frame goes to the button that has the focus, else to the default button.
    void showDefaultFrame();
    friend class Form;
    friend class HandlerScope;
    // Hides the window, ends its open boxes and destroys it as soon as none of its handlers
    // is running.
    void release();

    Form& m_form;
    QWidget* m_client;
    bool m_fixed = true;
    bool m_opensCentred = true;
    std::optional<QPoint> m_clientPlace;
    // Placed without knowing its frame: placed again when the window manager reports it.
    bool m_awaitingFrame = false;
    QPointer<QPushButton> m_defaultButton;
    QPointer<QPushButton> m_cancelButton;
    int m_clientWidthTwips = 0;
    int m_clientHeightTwips = 0;
    std::vector<std::unique_ptr<Timer>> m_timers;
    std::vector<QPointer<QDialog>> m_boxes;
    int m_runningHandlers = 0;
    bool m_released = false;
};

// One running handler of a window (a control's event, a menu entry, a key press, a timer
// tick, Form Load or Unload). While any handler of a window runs (also when it waits in a
// message box or handles pending events), nothing of the window is destroyed: closing it
// only hides it, and it goes once the outermost of its handlers has returned. A null
// window runs a handler of no window.
class HandlerScope {
public:
    explicit HandlerScope(FormWindow* window);
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

    // The window whose handler runs innermost now; null when none does.
    static FormWindow* innermost();
    // The innermost window that runs a handler and is on the screen; null when none is.
    static FormWindow* innermostShown();

private:
    FormWindow* m_window;
};

// Runs the handler of a control as a handler of the form's window that holds the control
// (of no window when the control is on none).
void runHandler(const QWidget* control, const std::function<void()>& handler);
// A handler bound to the window whose handler runs now (the form that sets up a timer in
// its load binds the timer's ticks to its window); unchanged when no handler runs.
std::function<void()> boundToRunningWindow(std::function<void()> handler);

// The collection of a program's loaded forms. It knows when the last window closes, and
// it ends the program at once where a handler says so. Ending is observable in tests
// through programEnded(); only the program's main() lets it quit the event loop.
class WindowRegistry {
public:
    // quitApplication runs when the program ends (the last window closed, or ended at once).
    explicit WindowRegistry(std::function<void()> quitApplication = {});

    bool programEnded() const { return m_ended; }
    // Ends the program at once: every open window vanishes without its unload handler.
    void endProgram();

    int openCount() const { return static_cast<int>(m_open.size()); }
    bool isOpen(const Form& form) const;

private:
    friend class Form;
    void opened(Form& form);
    void closed(Form& form);
    void forget(Form& form);

    std::function<void()> m_quit;
    std::vector<Form*> m_open;
    bool m_ended = false;
};

// A form of the design. Its own fields (members of the derived class) live as long as the
// form object; its window and controls are built afresh from the stored design each time
// it is shown and destroyed when it closes.
class Form {
public:
    explicit Form(WindowRegistry& registry);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    bool isLoaded() const { return m_window != nullptr; }

    // Opens the form without waiting: a closed form is loaded (controls built, Form Load
    // run) and then shown; an open one is brought to the front.
    void show();
    // Loads the form without showing it (controls built, Form Load run).
    void load();
    // Closes the form: Form Unload runs, then the window and its controls are destroyed.
    void close();

    FormWindow* window() const { return m_window; }
    WindowRegistry& registry() const { return m_registry; }

protected:
    // Builds the controls of the stored design on `window`.
    virtual void createControls(FormWindow& window) = 0;
    // Forgets every pointer to the controls; the widgets themselves go with the window.
    virtual void destroyControls() = 0;
    virtual void formLoad() {}
    virtual void formUnload() {}

    // Shows a loaded window (for a Form Load that shows its window itself).
    void showWindow();

private:
    friend class WindowRegistry;
    friend class FormWindow;
    void discard(); // closes without the unload handler (the program ends)
    void destroyWindow();

    WindowRegistry& m_registry;
    FormWindow* m_window = nullptr;
    bool m_closing = false;
};

} // namespace platform
