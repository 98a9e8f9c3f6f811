// The try-on browser, drawn at the size of its box and enlarged about the box's centre
// without smoothing. Qt Quick maps pointer positions back through the same transform.
import QtQuick
import QtWebEngine

Item {
    id: root

    function load(address) { web.url = address }
    function answer(origin, feature, granted) { web.grantFeaturePermission(origin, feature, granted) }
    function reload() { web.reload() }
    function run(script, id) { web.runJavaScript(script, function(result) { host.scriptAnswered(id, result) }) }

    WebEngineView {
        id: web
        objectName: "web"
        width: root.width
        height: root.height
        profile: tryOnProfile
        smooth: false
        backgroundColor: "transparent"
        settings.javascriptCanOpenWindows: false
        transform: Scale {
            origin.x: root.width / 2
            origin.y: root.height / 2
            xScale: host.scale
            yScale: host.scale
        }

        onFeaturePermissionRequested: function(origin, feature) {
            let kind = "other"
            switch (feature) {
            case WebEngineView.MediaAudioCapture: kind = "microphone"; break
            case WebEngineView.MediaVideoCapture: kind = "camera"; break
            case WebEngineView.MediaAudioVideoCapture: kind = "cameraAndMicrophone"; break
            case WebEngineView.Geolocation: kind = "geoLocation"; break
            case WebEngineView.Notifications: kind = "notifications"; break
            }
            host.pageAsked(origin, feature, kind)
        }
        onLoadingChanged: function(info) {
            if (info.status === WebEngineView.LoadFailedStatus)
                host.pageFailed(info.url, info.errorString)
        }
        onRenderProcessTerminated: function(status, code) { host.renderProcessEnded(status, code) }
        // A new window is never opened: the request is left unanswered.
        onNewWindowRequested: function(request) { host.popUpDenied(request.requestedUrl) }
    }
}
