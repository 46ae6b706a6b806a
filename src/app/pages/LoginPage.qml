import QtQuick
import QtQuick.Controls
import TallivoScanner

// The login screen: credentials, then a two-factor code where the server asks for one; the
// environment sheet and the app information page. The logic is in LoginPageState.
Item {
    id: root
    readonly property alias loginState: loginState
    readonly property alias emailField: emailField
    readonly property alias passwordField: passwordField
    readonly property alias tfaCodeField: tfaCodeField
    readonly property alias loginButton: loginButton
    readonly property alias pendingNotice: pendingNotice
    readonly property alias backButton: backButton
    readonly property alias domainButton: domainButton
    readonly property alias infoButton: infoButton
    // The environment sheet (a DomainSheet), made at its first opening: the login screen shows
    // without it.
    property QtObject domainSheet: null

    LoginPageState {
        id: loginState
        context: AuthCheck.of ? AuthCheck.of.context : null
        Component.onCompleted: startLoadDomain()
    }

    function onInfoButtonPressed() {
        const navigator = loginState.context ? loginState.context.navigator : null
        if (!navigator)
            return
        navigator.push(Qt.resolvedUrl("AboutPage.qml"), {
            context: loginState.context,
            navigator: navigator
        })
    }

    function openDomainSheet() {
        if (!root.domainSheet) {
            root.domainSheet = Qt.createComponent("DomainSheet.qml").createObject(root, {
                loginState: loginState
            })
        }
        if (root.domainSheet)
            root.domainSheet.open()
    }

    LoginLayout {
        anchors.fill: parent

        Flickable {
            id: flickable
            anchors.fill: parent
            anchors.leftMargin: 15
            anchors.rightMargin: 15
            anchors.topMargin: 10
            anchors.bottomMargin: 10 + 24
            contentWidth: width
            contentHeight: form.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            FocusInView {
                flickable: flickable
            }

            // A plain column: the login screen, drawn first at every start, does without the
            // layouts module, which the other screens load later.
            Column {
                id: form
                width: parent.width
                spacing: 10

                SexyTextField {
                    id: emailField
                    width: form.width
                    visible: loginState.showsEmailField
                    label: "E-Mail"
                    text: loginState.email
                    onTextEdited: loginState.email = emailField.text
                }

                SexyTextField {
                    id: passwordField
                    width: form.width
                    visible: loginState.showsPasswordField
                    label: "Passwort"
                    isPassword: true
                    text: loginState.password
                    onTextEdited: loginState.password = passwordField.text
                    onSubmitted: loginState.startLogin()
                }

                SexyTextField {
                    id: tfaCodeField
                    width: form.width
                    visible: loginState.showsTfaCodeField
                    label: "Zwei-Faktor Code"
                    text: loginState.tfaCode
                    onTextEdited: loginState.tfaCode = tfaCodeField.text
                    onSubmitted: loginState.startLogin()
                    // The step comes after Enter in the password field, which it hides: the keys
                    // go on here, not into a field that is no longer shown.
                    onVisibleChanged: {
                        if (visible && (passwordField.fieldFocused || emailField.fieldFocused))
                            forceFieldFocus()
                    }
                }

                // The build's placeholder address: nothing can be signed in to here.
                Label {
                    objectName: "serverNotice"
                    width: form.width
                    visible: text.length > 0
                    text: loginState.serverNotice
                    wrapMode: Text.Wrap
                    color: Colors.alertText
                }

                CustomButton {
                    id: loginButton
                    width: form.width
                    text: loginState.loginButtonText
                    color: Colors.brandGreen
                    busy: loginState.loginPending
                    onPressed: loginState.startLogin()
                }

                // Told once a login has waited long for the server: it is still waiting.
                Label {
                    id: pendingNotice
                    width: form.width
                    visible: text.length > 0
                    text: loginState.pendingNotice
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: Qt.rgba(0, 0, 0, 0.6)
                }

                CustomButton {
                    id: backButton
                    width: form.width
                    visible: loginState.showsPasswordField || loginState.showsTfaCodeField
                    text: "Zurück"
                    color: Colors.inactiveGrey
                    onPressed: loginState.resetLoginForm()
                }

                Rectangle {
                    x: 120
                    width: Math.max(0, form.width - 240)
                    height: 2
                    color: Qt.rgba(0, 0, 0, 0.12)
                }

                Label {
                    width: form.width
                    topPadding: 30 - form.spacing
                    text: "Falls Sie zu einem Event eingeladen oder schon angemeldet sind, können Sie sich hier einloggen und bequem auf Ihre Events zugreifen"
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: Qt.rgba(0, 0, 0, 0.38)
                }

                ToolButton {
                    id: domainButton
                    anchors.horizontalCenter: parent.horizontalCenter
                    icon.source: "qrc:/icons/dns_outlined.svg"
                    icon.color: Colors.inactiveGrey
                    icon.width: 24
                    icon.height: 24
                    Accessible.name: "Server-Umgebung"
                    onClicked: root.openDomainSheet()
                }

                ToolButton {
                    id: infoButton
                    anchors.horizontalCenter: parent.horizontalCenter
                    icon.source: "qrc:/icons/info_outline.svg"
                    icon.color: Colors.inactiveGrey
                    icon.width: 24
                    icon.height: 24
                    Accessible.name: "App Info"
                    onClicked: root.onInfoButtonPressed()
                }
            }
        }
    }
}
