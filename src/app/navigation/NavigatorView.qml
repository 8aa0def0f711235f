import QtQuick
import QtQuick.Controls
import Korvi.App

// Shows a Navigator's stack: each route's page is created with the route's properties and
// the route itself, and stays alive while covered.
StackView {
    id: view

    property Navigator navigator

    function propertiesOf(route) {
        const props = Object.assign({}, route.properties)
        props.route = route
        return props
    }

    function rebuild() {
        view.clear(StackView.Immediate)
        if (!navigator)
            return
        for (let i = 0; i < navigator.depth; ++i) {
            const route = navigator.routeAt(i)
            view.push(route.page, propertiesOf(route),
                      i === navigator.depth - 1 ? StackView.ReplaceTransition : StackView.Immediate)
        }
    }

    onNavigatorChanged: rebuild()

    Connections {
        target: view.navigator
        function onPushed(route) { view.push(route.page, view.propertiesOf(route)) }
        function onPopped(route) { view.pop() }
        function onReplaced(newRoute, oldRoute) { view.replace(newRoute.page, view.propertiesOf(newRoute)) }
        function onRebuilt() { view.rebuild() }
    }
}
