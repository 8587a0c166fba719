// The object the map page reaches as "sample" over the web channel. It holds
// only the JS2C_ methods (a web channel publishes every invokable method of
// the object it is given, so nothing else is declared here) and forwards
// each to the map wrap. Without a wrap every method answers with nothing.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace kestrel {

class CGoogleMapDlgWrap;

class HostWebViewObject : public QObject {
    Q_OBJECT
public:
    explicit HostWebViewObject(CGoogleMapDlgWrap* wrap, QObject* parent = nullptr);

    Q_INVOKABLE bool JS2C_ConnectTest();
    Q_INVOKABLE QString JS2C_GetMapURL();
    Q_INVOKABLE QVariantMap JS2C_GetTileURL();
    Q_INVOKABLE QVariantList JS2C_GetGPSData();
    Q_INVOKABLE QVariant JS2C_GetGridData(int section);
    Q_INVOKABLE QString JS2C_GetRelJpgNum();
    Q_INVOKABLE void JS2C_OnClickCrashPoint(int ifile, int igrid, int ipos, int valid, double lat,
                                            double lng, double speed, double direction);
    Q_INVOKABLE void JS2C_OnInitHtml();
    Q_INVOKABLE QVariantMap JS2C_SetSend();

private:
    CGoogleMapDlgWrap* wrap_;
};

} // namespace kestrel
