/*
 * Runs one HTTP exchange on the run loop that is current at construction and reports it to a
 * delegate. Socket events lead to step(), which pumps the exchange, and report() passes on the
 * response, then body data, then the end or the failure. A timer beside the socket source ends a
 * transfer that makes no progress. Once done_ is set, report() makes no further delegate calls.
 */
#include "platform/http/UrlConnection.h"

#include "platform/http/HttpExchange.h"

namespace platform::http {

using runloop::RunLoop;

class UrlConnection::Impl {
public:
    Impl(UrlConnection& owner, Request request, UrlConnectionDelegate* delegate, double timeout)
        : owner_(owner),
          exchange_(std::move(request)),
          delegate_(delegate),
          loop_(RunLoop::current()),
          timeout_(timeout) {
        if (!exchange_.start()) {
            // Failures are reported from the run loop, never from inside the constructor.
            timer_ =
                loop_.addTimer(RunLoop::Clock::now(), runloop::kDefaultMode, [this] { report(); });
            return;
        }
        addSource();
        armTimer();
    }

    // Both callbacks capture this object, so they must leave the loop before it goes.
    ~Impl() { detach(); }

    // Takes effect when the timer is next armed; a timer already running keeps its old deadline.
    void setTimeoutInterval(double s) { timeout_ = s; }

    void cancel() {
        detach();
        exchange_.abort();
        done_ = true;
    }

private:
    void detach() {
        if (source_ != 0) loop_.remove(source_);
        if (timer_ != 0) loop_.remove(timer_);
        source_ = timer_ = 0;
    }

    void addSource() {
        sourceFd_ = exchange_.fd();
        source_ = loop_.addFdSource(sourceFd_, exchange_.pollEvents(), runloop::kDefaultMode,
                                    [this](short) { step(); });
    }

    // Replaces the running timer, so the time-out limits the wait between two steps of progress
    // and not the whole transfer. With 5 seconds, a reply that brings something every 4 seconds
    // does not time out.
    void armTimer() {
        if (timer_ != 0) loop_.remove(timer_);
        auto when = RunLoop::Clock::now() + std::chrono::duration_cast<RunLoop::Clock::duration>(
                                                std::chrono::duration<double>(timeout_));
        timer_ = loop_.addTimer(when, runloop::kDefaultMode, [this] {
            // Cleared first, so that detach() does not remove the timer that is just firing.
            timer_ = 0;
            exchange_.abort();
            Error e;
            e.code = kErrorTimedOut;
            e.description = "The request timed out.";
            e.failingURL = exchange_.url();
            detach();
            done_ = true;
            delegate_->connection_didFailWithError(owner_, e);
        });
    }

    void step() {
        const bool hadResponse = exchange_.response().has_value();
        const std::size_t before = exchange_.bodyAvailable();
        const auto stateBefore = exchange_.state();
        exchange_.pump();
        // A change of state, new body bytes or the arrival of the response counts; waking up
        // without one of these leaves the deadline where it was.
        const bool progressed = exchange_.state() != stateBefore ||
                                exchange_.bodyAvailable() != before ||
                                (!hadResponse && exchange_.response().has_value());
        if (progressed) armTimer();
        report();
    }

    // Passes on what the exchange has; the delegate may destroy the connection in its calls
    // only after the end, which is the last call.
    void report() {
        if (done_) return;
        if (!responseSent_ && exchange_.response()) {
            responseSent_ = true;
            delegate_->connection_didReceiveResponse(owner_, *exchange_.response());
            // The delegate may have called cancel(), after which it must hear nothing more.
            if (done_) return;
        }
        if (exchange_.bodyAvailable() > 0) {
            // Taken out of the exchange before the call, so the same bytes are not reported twice.
            auto data = exchange_.takeAllBody();
            delegate_->connection_didReceiveData(owner_, data);
            if (done_) return;
        }
        switch (exchange_.state()) {
            case HttpExchange::State::Done:
                detach();
                done_ = true;
                delegate_->connectionDidFinishLoading(owner_);
                return;
            case HttpExchange::State::Failed: {
                detach();
                done_ = true;
                // A copy, as the delegate may destroy the connection, and the exchange with it,
                // during the call.
                const Error e = exchange_.error();
                delegate_->connection_didFailWithError(owner_, e);
                return;
            }
            default:
                if (source_ == 0) return;
                if (exchange_.fd() == sourceFd_) {
                    loop_.setFdEvents(source_, exchange_.pollEvents());
                } else {  // a refused address was followed by the next one
                    loop_.remove(source_);
                    addSource();
                }
        }
    }

    UrlConnection& owner_;
    HttpExchange exchange_;
    UrlConnectionDelegate* delegate_;
    // Fixed at construction and used by detach(), so the loop has to outlive the connection.
    RunLoop& loop_;
    double timeout_;
    // The descriptor source_ was added for; report() compares it to notice that the exchange has
    // changed sockets.
    int sourceFd_ = -1;
    RunLoop::SourceId source_ = 0;
    RunLoop::SourceId timer_ = 0;
    bool responseSent_ = false;
    bool done_ = false;
};

UrlConnection::UrlConnection(Request request, UrlConnectionDelegate* delegate,
                             double timeoutInterval)
    : impl_(std::make_unique<Impl>(*this, std::move(request), delegate, timeoutInterval)) {}

UrlConnection::~UrlConnection() = default;

void UrlConnection::setTimeoutInterval(double seconds) { impl_->setTimeoutInterval(seconds); }

void UrlConnection::cancel() { impl_->cancel(); }

}  // namespace platform::http
