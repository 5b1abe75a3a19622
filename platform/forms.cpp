#include "platform/forms.h"

#include "platform/clock.h"
#include "platform/widgets.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace platform {

namespace {

// The windows whose handlers run now, outermost first (the window thread only).
std::vector<FormWindow*>& runningWindows()
{
    static std::vector<FormWindow*> windows;
    return windows;
}

// The client area paints the form's background picture unscaled from its top-left corner.
class ClientArea : public QWidget {
public:
    explicit ClientArea(QWidget* parent) : QWidget(parent) {}
    void setPicture(const QPixmap& picture)
    {
        m_picture = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_picture.isNull())
            return;
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
};

} // namespace

FormWindow::FormWindow(Form& form) : m_form(form), m_client(new ClientArea(this))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The windows draw their own pictures, made for these colours: a dark desktop theme
    // would put light texts on light pictures. Menus and message boxes follow the desktop.
    setPalette(designPalette());
    setCentralWidget(m_client);
    setFixedBorder(true);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this)
            showDefaultFrame();
    });
}

void FormWindow::setClientSizeTwips(int widthTwips, int heightTwips)
{
    m_clientWidthTwips = widthTwips;
    m_clientHeightTwips = heightTwips;
    const QSize client(twipsToPixels(widthTwips), twipsToPixels(heightTwips));
    m_client->setMinimumSize(m_fixed ? client : QSize(0, 0));
    m_client->setMaximumSize(m_fixed ? client : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    const QSize outer(client.width(), client.height() + menuHeight);
    if (m_fixed)
        setFixedSize(outer);
    else
        resize(outer);
}

void FormWindow::setBackground(const QPixmap& picture)
{
    static_cast<ClientArea*>(m_client)->setPicture(picture);
}

void FormWindow::setFixedBorder(bool fixed)
{
    m_fixed = fixed;
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (fixed)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    else
        flags |= Qt::WindowMinMaxButtonsHint;
    setWindowFlags(flags);
    if (m_clientWidthTwips > 0)
        setClientSizeTwips(m_clientWidthTwips, m_clientHeightTwips);
}

QMargins FormWindow::frameExtents() const
{
    const QWindow* handle = windowHandle();
    return handle && isVisible() ? handle->frameMargins() : QMargins();
}

void FormWindow::centreOnScreen()
{
    const std::optional<QRect> available = availableArea();
    if (!available)
        return;
    const QMargins extents = frameExtents();
    QRect frame(QPoint(0, 0), size().grownBy(extents));
    frame.moveCenter(available->center());
    moveWindowTo(frame.topLeft() + QPoint(extents.left(), extents.top()), extents);
}

void FormWindow::moveClientToTwips(int leftTwips, int topTwips)
{
    m_clientPlace = QPoint(twipsToPixels(leftTwips), twipsToPixels(topTwips));
    placeClient();
}

void FormWindow::placeClient()
{
    if (!m_clientPlace)
        return;
    // The stored place is the client area's: the title bar and the menu bar lie above it.
    const int menuHeight = isVisible() ? m_client->y()
                                       : (menuWidget() ? menuWidget()->sizeHint().height() : 0);
    moveWindowTo(*m_clientPlace - QPoint(0, menuHeight), frameExtents());
}

std::optional<QRect> FormWindow::availableArea() const
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

void FormWindow::moveWindowTo(const QPoint& inside, const QMargins& extents)
{
    // Until the window manager has told the frame, the window is placed again once it does.
    m_awaitingFrame = extents.isNull();
    // The frame's top-left corner (the title bar's start) stays on the screen's free area,
    // where the user can take the window by it: a window larger than a small screen
    // (or one shown at a large scale), centred or at its stored place, would put its
    // title bar above the screen's top. The rest may run off the bottom and the right.
    QPoint place = inside;
    if (const std::optional<QRect> available = availableArea()) {
        const QPoint frame = inside - QPoint(extents.left(), extents.top());
        const QPoint kept(std::clamp(frame.x(), available->left(), std::max(available->left(), available->right())),
                          std::clamp(frame.y(), available->top(), std::max(available->top(), available->bottom())));
        place += kept - frame;
    }
    // Asked as the place of the inside, not of the frame: a window manager (openbox) was
    // seen to keep a shown window where it was when asked to move its frame there.
    setGeometry(QRect(place, size()));
}

void FormWindow::place()
{
    if (m_opensCentred)
        centreOnScreen();
    else
        placeClient();
}

bool FormWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::UpdateRequest:
        // The window manager tells the frame's size only after the window shows: the window
        // is placed again once it is known, then left where the player puts it. Placed from
        // the event loop, not inside the handling of the window system's own report of the
        // window's place, which would take the report over the new place.
        if (m_awaitingFrame && isVisible() && windowState() == Qt::WindowNoState &&
            !frameExtents().isNull()) {
            m_awaitingFrame = false;
            QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    if (event->type() == QEvent::Show)
        showDefaultFrame();
    return handled;
}

void FormWindow::setDefaultButton(QPushButton* button)
{
    m_defaultButton = button;
    showDefaultFrame();
}

void FormWindow::setCancelButton(QPushButton* button)
{
    m_cancelButton = button;
}

void FormWindow::showDefaultFrame()
{
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    QPushButton* framed = focused ? focused : m_defaultButton.data();
    for (QPushButton* button : m_client->findChildren<QPushButton*>())
        button->setDefault(button == framed);
}

QMenu* FormWindow::addMenu(const QString& text)
{
    return menuBar()->addMenu(text);
}

QAction* FormWindow::addMenuEntry(QMenu* menu, const QString& text,
                                  std::function<void()> handler, const QKeySequence* shortcut)
{
    QAction* action = menu->addAction(text);
    if (shortcut) {
        action->setShortcut(*shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    QObject::connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] {
        if (!handler)
            return;
        HandlerScope scope(this);
        handler();
    });
    return action;
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    // The close box: the form closes itself (its unload handler runs, then the window goes).
    event->ignore();
    if (!m_released)
        m_form.close();
}

void FormWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys that a control passed on, as on Windows: Enter presses the button that has the
    // focus, else the default button; Esc presses the cancel button.
    auto usable = [this](QPushButton* button) {
        return button && button->isVisibleTo(this) && button->isEnabled();
    };
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    auto* focusedButton = qobject_cast<QPushButton*>(focusWidget());
    if (enter && (usable(focusedButton) || usable(m_defaultButton))) {
        (usable(focusedButton) ? focusedButton : m_defaultButton.data())->click();
        return;
    }
    if (event->key() == Qt::Key_Escape && usable(m_cancelButton)) {
        m_cancelButton->click();
        return;
    }
    const QString text = event->text();
    int code = 0;
    if (event->key() == Qt::Key_Escape)
        code = 27;
    else if (!text.isEmpty())
        code = text.at(0).unicode();
    if (code != 0 && onKeyPress) {
        HandlerScope scope(this);
        onKeyPress(code);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

FormWindow::~FormWindow() = default;

Timer* FormWindow::createTimer(Clock& clock)
{
    m_timers.push_back(clock.createTimer());
    return m_timers.back().get();
}

void FormWindow::endTimers()
{
    // Moved out first: a timer's tick may be what closes the window.
    std::vector<std::unique_ptr<Timer>> timers = std::move(m_timers);
    m_timers.clear();
}

void FormWindow::endsWithWindow(QDialog* box)
{
    if (box)
        m_boxes.emplace_back(box);
}

void FormWindow::release()
{
    m_released = true;
    // A question that the window asked closes with it, declined; the handler that asked it
    // returns to find the window closed.
    const std::vector<QPointer<QDialog>> boxes = std::move(m_boxes);
    m_boxes.clear();
    for (const QPointer<QDialog>& box : boxes)
        if (box && box->isVisible())
            box->done(QDialog::Rejected);
    hide();
    if (m_runningHandlers == 0)
        deleteLater();
}

HandlerScope::HandlerScope(FormWindow* window) : m_window(window)
{
    if (!m_window)
        return;
    ++m_window->m_runningHandlers;
    runningWindows().push_back(m_window);
}

HandlerScope::~HandlerScope()
{
    if (!m_window)
        return;
    std::vector<FormWindow*>& running = runningWindows();
    const auto it = std::find(running.rbegin(), running.rend(), m_window);
    if (it != running.rend())
        running.erase(std::next(it).base());
    // Deleted later, not here: the control, action or timer that called the handler is
    // still on the stack above it.
    if (--m_window->m_runningHandlers == 0 && m_window->m_released)
        m_window->deleteLater();
}

FormWindow* HandlerScope::innermost()
{
    const std::vector<FormWindow*>& running = runningWindows();
    return running.empty() ? nullptr : running.back();
}

FormWindow* HandlerScope::innermostShown()
{
    const std::vector<FormWindow*>& running = runningWindows();
    for (auto it = running.rbegin(); it != running.rend(); ++it)
        if (!(*it)->released() && (*it)->isVisible())
            return *it;
    return nullptr;
}

void runHandler(const QWidget* control, const std::function<void()>& handler)
{
    if (!handler)
        return;
    // A copy: the handler may set the control's handler anew while it runs.
    const std::function<void()> run = handler;
    HandlerScope scope(control ? qobject_cast<FormWindow*>(control->window()) : nullptr);
    run();
}

std::function<void()> boundToRunningWindow(std::function<void()> handler)
{
    FormWindow* window = HandlerScope::innermost();
    if (!window || !handler)
        return handler;
    return [window = QPointer<FormWindow>(window), handler = std::move(handler)] {
        HandlerScope scope(window.data());
        handler();
    };
}

WindowRegistry::WindowRegistry(std::function<void()> quitApplication)
    : m_quit(std::move(quitApplication))
{
}

bool WindowRegistry::isOpen(const Form& form) const
{
    return std::find(m_open.begin(), m_open.end(), &form) != m_open.end();
}

void WindowRegistry::endProgram()
{
    if (m_ended)
        return;
    m_ended = true;
    const std::vector<Form*> open = m_open;
    for (Form* form : open)
        form->discard();
    m_open.clear();
    if (m_quit)
        m_quit();
}

void WindowRegistry::opened(Form& form)
{
    if (!isOpen(form))
        m_open.push_back(&form);
}

void WindowRegistry::closed(Form& form)
{
    forget(form);
    if (m_open.empty() && !m_ended) {
        m_ended = true;
        if (m_quit)
            m_quit();
    }
}

void WindowRegistry::forget(Form& form)
{
    m_open.erase(std::remove(m_open.begin(), m_open.end(), &form), m_open.end());
}

Form::Form(WindowRegistry& registry) : m_registry(registry) {}

Form::~Form()
{
    // The derived form is gone already: its destroyControls() must not run here.
    if (m_window) {
        m_registry.forget(*this);
        FormWindow* window = m_window;
        m_window = nullptr;
        delete window;
    }
}

void Form::load()
{
    if (m_window || m_registry.programEnded())
        return;
    m_window = new FormWindow(*this);
    m_registry.opened(*this);
    // The timers that the controls set up tick as handlers of this window.
    HandlerScope scope(m_window);
    createControls(*m_window);
    formLoad();
}

void Form::show()
{
    if (m_registry.programEnded())
        return;
    if (m_window) {
        showWindow();
        // Back from the minimised state (a window manager may offer it despite the hints),
        // to the front, with the focus.
        if (m_window->windowState() & Qt::WindowMinimized)
            m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    load();
    if (m_window && !m_registry.programEnded())
        showWindow();
}

void Form::showWindow()
{
    if (!m_window || m_window->isVisible())
        return;
    // Placed before it shows, so that it does not appear elsewhere first, and again once
    // its frame is known (at once, or when the window manager reports it).
    m_window->place();
    m_window->show();
    m_window->place();
}

void Form::close()
{
    if (!m_window || m_closing)
        return;
    m_closing = true;
    {
        HandlerScope scope(m_window);
        formUnload();
    }
    m_closing = false;
    if (!m_window)
        return; // the unload handler ended the program
    destroyWindow();
    m_registry.closed(*this);
}

void Form::discard()
{
    if (m_window)
        destroyWindow();
}

void Form::destroyWindow()
{
    FormWindow* window = m_window;
    m_window = nullptr;
    destroyControls();
    window->endTimers();
    window->release();
}

} // namespace platform
