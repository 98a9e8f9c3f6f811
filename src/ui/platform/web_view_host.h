#pragma once

#include <QUrl>
#include <QWidget>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// Hosts the browser so that it fills its box scaled 1.4 about the centre: the view is 1.4
// times the box in each direction with a zoom of 1.4, placed so that its middle five
// sevenths show. The page then lays out in box-sized CSS pixels and pointer positions map
// back by themselves, which a painted transform would not give.
class WebViewHost : public QWidget
{
    Q_OBJECT
public:
    static constexpr double scale = 1.4;

    explicit WebViewHost(QWidget *parent = nullptr);
    ~WebViewHost() override;

    // Creates the browser, makes its background transparent, denies pop-up windows and
    // loads url (nothing when it is invalid): each step after the one before, a failure
    // ending the set-up with a console line while the rest of the page goes on.
    void initWeb(const QUrl &url);
    QWebEngineView *view() const { return m_view; }
    // The browser's own off-the-record profile: nothing of a visit outlives its page.
    QWebEngineProfile *profile() const { return m_profile; }

    enum class Feature { microphone, camera, cameraAndMicrophone, geoLocation, notifications, other };
    // Answers a request reported by permissionRequested; granted false denies it.
    void answer(const QUrl &origin, int qtFeature, bool granted);

Q_SIGNALS:
    void permissionRequested(const QUrl &origin, int qtFeature, WebViewHost::Feature feature);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeView();

    QWebEngineProfile *m_profile = nullptr;
    QWebEnginePage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
};
