#include "file_drag.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace kalo::e2e {
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The protocol version this source speaks; the target's XdndAware may name a lower one.
constexpr long sourceVersion = 5;

bool uriKeeps(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("-._~/", c));
}

// One drag from a client of its own, as a file manager would start it.
class DragSource {
public:
    DragSource(Window target, Clock::time_point deadline) : target_(target), deadline_(deadline) {}
    ~DragSource() {
        if (!display_) return;
        if (source_) XDestroyWindow(display_, source_);
        XCloseDisplay(display_);
    }

    DropReport drop(Point point, const std::string& uriList) {
        DropReport report;
        report.problem = run(point, uriList, report.finished);
        return report;
    }

private:
    std::string run(Point point, const std::string& uriList, bool& finished) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return "cannot connect to the X server";
        const auto atom = [&](const char* name) { return XInternAtom(display_, name, False); };
        aware_ = atom("XdndAware");
        enter_ = atom("XdndEnter");
        position_ = atom("XdndPosition");
        status_ = atom("XdndStatus");
        leave_ = atom("XdndLeave");
        drop_ = atom("XdndDrop");
        finished_ = atom("XdndFinished");
        selection_ = atom("XdndSelection");
        copy_ = atom("XdndActionCopy");
        uriListType_ = atom("text/uri-list");

        const long version = std::min(sourceVersion, targetVersion());
        if (version < 0) return "the window does not take drops (no XdndAware)";
        int rootX = 0, rootY = 0;
        Window child;
        if (!XTranslateCoordinates(display_, target_, DefaultRootWindow(display_), point.x, point.y, &rootX, &rootY,
                                   &child)) {
            return "the window is gone";
        }
        source_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display_, source_, PropertyChangeMask);
        const Time now = serverTime();
        if (now == CurrentTime) return "no time stamp from the X server";
        XSetSelectionOwner(display_, selection_, source_, now);
        if (XGetSelectionOwner(display_, selection_) != source_) return "cannot own the XdndSelection";

        // Up to three types travel in the XdndEnter itself; this drag offers one.
        send(enter_, {static_cast<long>(source_), version << 24, static_cast<long>(uriListType_), None, None});
        send(position_, {static_cast<long>(source_), 0, (static_cast<long>(rootX) << 16) | rootY,
                         static_cast<long>(now), static_cast<long>(copy_)});
        XEvent answer;
        if (!nextMessage(status_, answer)) return "no XdndStatus from the window";
        if (!(answer.xclient.data.l[1] & 1)) {
            send(leave_, {static_cast<long>(source_), 0, 0, 0, 0});
            return "the window refused the files (XdndStatus without \"accepted\")";
        }
        send(drop_, {static_cast<long>(source_), 0, static_cast<long>(now), 0, 0});
        if (!nextMessage(finished_, answer, &uriList)) return "no XdndFinished from the window";
        finished = version < 5 || (answer.xclient.data.l[1] & 1);
        return finished ? "" : "the window finished the drop without taking it";
    }

    // The version of the target's XdndAware property; -1 when it has none.
    long targetVersion() {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        long version = -1;
        if (XGetWindowProperty(display_, target_, aware_, 0, 1, False, XA_ATOM, &type, &format, &items, &after,
                               &data) == Success &&
            data && items == 1 && format == 32) {
            version = static_cast<long>(*reinterpret_cast<Atom*>(data));
        }
        if (data) XFree(data);
        return version;
    }

    // A time stamp of the server, as the property change on our own window reports it.
    Time serverTime() {
        const unsigned char nothing = 0;
        XChangeProperty(display_, source_, XA_WM_NAME, XA_STRING, 8, PropModeAppend, &nothing, 0);
        XEvent event;
        while (nextEvent(event)) {
            if (event.type == PropertyNotify && event.xproperty.window == source_) return event.xproperty.time;
        }
        return CurrentTime;
    }

    void send(Atom type, std::initializer_list<long> data) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = target_;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        std::copy(data.begin(), data.end(), event.xclient.data.l);
        XSendEvent(display_, target_, False, NoEventMask, &event);
        XFlush(display_);
    }

    // Waits for the target's message of `type`; meanwhile serves requests for the
    // selection with `uriList` when it is given.
    bool nextMessage(Atom type, XEvent& message, const std::string* uriList = nullptr) {
        while (nextEvent(message)) {
            if (message.type == SelectionRequest && uriList) serve(message.xselectionrequest, *uriList);
            if (message.type == ClientMessage && message.xclient.message_type == type &&
                static_cast<Window>(message.xclient.data.l[0]) == target_) {
                return true;
            }
        }
        return false;
    }

    // Hands the list over as the type asked for, or tells the requestor it cannot have it.
    void serve(const XSelectionRequestEvent& request, const std::string& uriList) {
        XEvent reply;
        std::memset(&reply, 0, sizeof reply);
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        if (request.selection == selection_ && request.target == uriListType_ && request.property != None) {
            XChangeProperty(display_, request.requestor, request.property, uriListType_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uriList.data()), static_cast<int>(uriList.size()));
            reply.xselection.property = request.property;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    // The next event of this client; false once the deadline passed.
    bool nextEvent(XEvent& event) {
        while (!XPending(display_)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
            if (left <= 0) return false;
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(left));
        }
        XNextEvent(display_, &event);
        return true;
    }

    Window target_;
    Clock::time_point deadline_;
    Display* display_ = nullptr;
    Window source_ = 0;
    Atom aware_ = None, enter_ = None, position_ = None, status_ = None, leave_ = None, drop_ = None, finished_ = None,
         selection_ = None, copy_ = None, uriListType_ = None;
};

}  // namespace

std::string fileUri(const fs::path& file) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : fs::absolute(file).u8string()) {
        if (uriKeeps(c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

DropReport dragAndDropFiles(unsigned long window, Point point, const std::vector<fs::path>& files, double seconds) {
    std::string uriList;
    for (const fs::path& file : files) uriList += fileUri(file) + "\r\n";
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    return DragSource(window, deadline).drop(point, uriList);
}

}  // namespace kalo::e2e
