// The try-on browser, drawn at the size of its box and enlarged about the box's centre
// without smoothing. Qt Quick maps pointer positions back through the same transform.
// The page is a third party's program on a public screen: every dialog, menu and window it
// can ask for is answered here, so that nothing of Qt's own (which would draw a file
// chooser or a login box when its QML modules happen to be installed) ever shows.
import QtQuick
import QtWebEngine

Item {
    id: root

    function load(address) { web.url = address }
    function answer(origin, feature, granted) { web.grantFeaturePermission(origin, feature, granted) }
    function reload() { web.reload() }
    function run(script, id) { web.runJavaScript(script, function(result) { host.scriptAnswered(id, result) }) }

    // Nothing is saved on the booth: every download is cancelled as it starts.
    Connections {
        target: tryOnProfile
        function onDownloadRequested(download) {
            download.cancel()
            host.refused("download", download.url.toString())
        }
    }

    WebEngineView {
        id: web
        objectName: "web"
        width: root.width
        height: root.height
        profile: tryOnProfile
        smooth: false
        backgroundColor: "transparent"
        // Keys never reach the page: a keyboard plugged into the booth does nothing.
        settings.focusOnNavigationEnabled: false
        settings.javascriptCanOpenWindows: false
        settings.javascriptCanAccessClipboard: false
        settings.javascriptCanPaste: false
        // On, so that a page's request comes to the handler below, which refuses it and
        // says so (off, the engine refuses it without a word).
        settings.fullScreenSupportEnabled: true
        settings.screenCaptureEnabled: false
        settings.pluginsEnabled: false
        settings.pdfViewerEnabled: false
        settings.localContentCanAccessRemoteUrls: false
        settings.navigateOnDropEnabled: false
        // Under this policy the engine asks navigationRequested about mailto: and custom
        // schemes (the other policies refuse or allow them without asking); the host then
        // refuses every one, so none is ever handed to the operating system.
        settings.unknownUrlSchemePolicy: WebEngineSettings.AllowAllUnknownUrlSchemes
        transform: Scale {
            origin.x: root.width / 2
            origin.y: root.height / 2
            xScale: host.scale
            yScale: host.scale
        }

        onNavigationRequested: function(request) {
            if (!host.navigationAllowed(request.url, request.isMainFrame))
                request.reject()
        }
        onFeaturePermissionRequested: function(origin, feature) {
            let kind = "other"
            switch (feature) {
            case WebEngineView.MediaAudioCapture: kind = "microphone"; break
            case WebEngineView.MediaVideoCapture: kind = "camera"; break
            case WebEngineView.MediaAudioVideoCapture: kind = "cameraAndMicrophone"; break
            case WebEngineView.Geolocation: kind = "geoLocation"; break
            case WebEngineView.Notifications: kind = "notifications"; break
            case WebEngineView.MouseLock: kind = "pointerLock"; break
            case WebEngineView.DesktopVideoCapture:
            case WebEngineView.DesktopAudioVideoCapture: kind = "screenCapture"; break
            }
            host.pageAsked(origin, feature, kind)
        }
        onJavaScriptDialogRequested: function(request) {
            request.accepted = true
            request.dialogReject()
            host.refused("javascript_dialog", ["alert", "confirm", "prompt", "beforeunload"][request.type] || "dialog")
        }
        onFileDialogRequested: function(request) {
            request.accepted = true
            request.dialogReject()
            host.refused("file_chooser", "")
        }
        onAuthenticationDialogRequested: function(request) {
            request.accepted = true
            request.dialogReject()
            host.refused("authentication", "")
        }
        onColorDialogRequested: function(request) {
            request.accepted = true
            request.dialogReject()
            host.refused("colour_picker", "")
        }
        onContextMenuRequested: function(request) {
            request.accepted = true
            host.refused("context_menu", "")
        }
        onTooltipRequested: function(request) { request.accepted = true }
        onTouchSelectionMenuRequested: function(request) { request.accepted = true }
        onFullScreenRequested: function(request) {
            request.reject()
            host.refused("fullscreen", "")
        }
        onSelectClientCertificate: function(selection) {
            selection.selectNone()
            host.refused("client_certificate", "")
        }
        onCertificateError: function(error) {
            error.rejectCertificate()
            host.refused("certificate_error", error.url.toString())
        }
        onRegisterProtocolHandlerRequested: function(request) {
            request.reject()
            host.refused("protocol_handler", request.scheme)
        }
        onFileSystemAccessRequested: function(request) {
            request.reject()
            host.refused("file_system", "")
        }
        onPrintRequested: host.refused("print", "")
        onWindowCloseRequested: host.refused("window_close", "")
        onLoadingChanged: function(info) {
            host.loadingChanged()
            if (info.status === WebEngineView.LoadFailedStatus)
                host.pageFailed(info.url, info.errorString)
        }
        onRenderProcessTerminated: function(status, code) { host.renderProcessEnded(status, code) }
        // A new window is never opened: the request is left unanswered.
        onNewWindowRequested: function(request) { host.popUpDenied(request.requestedUrl) }
    }
}
