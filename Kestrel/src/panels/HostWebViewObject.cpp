/*
 * Forwards each call the map page makes over the web channel to the map wrap given at
 * construction. Without a wrap, the queries answer with false or an empty value and the
 * notifications are dropped. The wrap pointer is never changed after construction, but each method
 * checks it before every call.
 */
#include "panels/HostWebViewObject.h"

#include "panels/CGoogleMapDlgWrap.h"

namespace kestrel {

HostWebViewObject::HostWebViewObject(CGoogleMapDlgWrap* wrap, QObject* parent)
    : QObject(parent), wrap_(wrap) {}

bool HostWebViewObject::JS2C_ConnectTest() {
    // False without a wrap, so the page's connection test reports failure rather than reaching
    // through a null pointer.
    return wrap_ != nullptr && wrap_->JS2C_ConnectTest();
}

QString HostWebViewObject::JS2C_GetMapURL() {
    return wrap_ != nullptr ? wrap_->JS2C_GetMapURL() : QString();
}

QVariantMap HostWebViewObject::JS2C_GetTileURL() {
    return wrap_ != nullptr ? wrap_->JS2C_GetTileURL() : QVariantMap();
}

QVariantList HostWebViewObject::JS2C_GetGPSData() {
    return wrap_ != nullptr ? wrap_->JS2C_GetGPSData() : QVariantList();
}

// An empty QVariant without a wrap, whatever `section` is.
QVariant HostWebViewObject::JS2C_GetGridData(int section) {
    return wrap_ != nullptr ? wrap_->JS2C_GetGridData(section) : QVariant();
}

QString HostWebViewObject::JS2C_GetRelJpgNum() {
    return wrap_ != nullptr ? wrap_->JS2C_GetRelJpgNum() : QString();
}

// The page's click on a crash point, passed to the wrap unchanged.
void HostWebViewObject::JS2C_OnClickCrashPoint(int ifile, int igrid, int ipos, int valid,
                                               double lat, double lng, double speed,
                                               double direction) {
    if (wrap_ != nullptr) {
        wrap_->JS2C_OnClickCrashPoint(ifile, igrid, ipos, valid, lat, lng, speed, direction);
    }
}

void HostWebViewObject::JS2C_OnInitHtml() {
    if (wrap_ != nullptr) {
        wrap_->JS2C_OnInitHtml();
    }
}

QVariantMap HostWebViewObject::JS2C_SetSend() {
    return wrap_ != nullptr ? wrap_->JS2C_SetSend() : QVariantMap();
}

} // namespace kestrel
