// The map page's logic: the whole drive of the folder, the current recording's
// section with the position marker, and the event markers, on a local map
// library with raster tiles.
//
// The host object ("sample") answers the JS2C_ methods through a web channel,
// so every call is asynchronous: the page asks and continues in the callback.
// The channel keeps the order of calls and answers, so statements that the
// host runs one after the other ("CreateLine", then "CreateGridLine") have
// their effects in that order.
//
// The map library is local, so the map exists without a network; the host's
// connection test only decides whether the tile layer is shown. Offline the
// track, section, marker and event markers are drawn on a plain background
// with a scale bar.
//
// In a browser the factory runs at once on `window` and publishes the names the
// host's statements use (`cplist`, `orbitgrplist`) and those the markup uses
// (`initialize`, `loadLibs`). Under Node the factory is exported so that tests
// run it against a fake map library and a fake host.
(function (root, factory) {
    'use strict';
    if (typeof module === 'object' && module.exports) {
        module.exports = factory;
        return;
    }
    var page = factory(root);
    root.cplist = page.cplist;
    root.orbitgrplist = page.orbitgrplist;
    root.initialize = page.initialize;
    root.loadLibs = page.loadLibs;
    root.addEventListener('load', page.initialize);
})(this, function (env) {
    'use strict';

    // About 150 m between two samples 100 ms apart: a gap in the recording.
    var kSplitDistance = 0.001385;
    var kRefreshMs = 1000;

    var document = env.document;
    var host = null; // the channel's "sample" object, once the channel is up

    var g_lastJpgNum = -1;
    var g_isStartInitConnect = false; // the map script is being loaded
    var g_isInitConnect = false;      // the map has been created
    var g_isInit = false;             // the page has done its offline start
    var g_map = null;
    var g_script = null;
    var g_marker = null;
    var g_newlat = 0;
    var g_newlng = 0;
    var g_tiles = null;       // the raster tile layer
    var g_tilesShown = false; // whether the tile layer is on the map
    var g_title = '';         // hover text of the position marker

    function Icons() {
        return env.BrivonaMapIcons || { iconurl: [], shadow: '' };
    }

    // ---- host calls -------------------------------------------------------

    // Calls a host method with its arguments; `done` receives the result.
    function Call(name, args, done) {
        if (!host || typeof host[name] !== 'function') {
            if (done) {
                done(undefined);
            }
            return;
        }
        var a = args.slice();
        a.push(function (result) {
            if (done) {
                done(result);
            }
        });
        host[name].apply(host, a);
    }

    // ---- track data -------------------------------------------------------

    function PointList(arr) {
        this.points = [];
        this.JpgNumList = [];
        if (!arr || typeof arr.length !== 'number' || arr.length <= 1) {
            return;
        }
        for (var i = 0; i + 2 < arr.length - 1; i += 3) {
            var lat = Number(arr[i]);
            var lng = Number(arr[i + 1]);
            var num = Number(arr[i + 2]);
            if (!isFinite(lat) || !isFinite(lng) || !isFinite(num)) {
                continue;
            }
            this.points.push([lat, lng]);
            this.JpgNumList.push(num);
        }
    }

    function OrbitGrp(start, end) {
        this.start = start;
        this.end = end; // inclusive
    }

    // Splits a point list into unbroken pieces: a step longer than the split
    // distance (longitude scaled by the cosine of the latitude) starts a new
    // piece. An empty list gives no pieces.
    function GetOrbitGroup(list) {
        var pieces = [];
        var n = list ? list.points.length : 0;
        if (n === 0) {
            return pieces;
        }
        var start = 0;
        for (var i = 1; i < n; ++i) {
            var p = list.points[i - 1];
            var q = list.points[i];
            var dlat = q[0] - p[0];
            var dlng = (q[1] - p[1]) * Math.cos((q[0] * Math.PI) / 180);
            if (Math.sqrt(dlat * dlat + dlng * dlng) > kSplitDistance) {
                pieces.push(new OrbitGrp(start, i - 1));
                start = i;
            }
        }
        pieces.push(new OrbitGrp(start, n - 1));
        return pieces;
    }

    function RemoveLines(lines) {
        for (var i = 0; i < lines.length; ++i) {
            if (g_map) {
                g_map.removeLayer(lines[i]);
            }
        }
        lines.length = 0;
    }

    // Draws points start..end (end excluded) of a list as one line; nothing
    // for fewer than two points.
    function DrawGridLine(list, start, end, color, opacity, zorder, into) {
        if (!g_map || !list) {
            return;
        }
        end = Math.min(end, list.points.length);
        if (end - start < 2) {
            return;
        }
        var line = env.L.polyline(list.points.slice(start, end), {
            color: color,
            opacity: opacity,
            weight: 3,
            interactive: false,
            pane: zorder === 1 ? 'trackPane' : 'sectionPane'
        });
        line.addTo(g_map);
        into.push(line);
    }

    function OrbitGrpList() {
        this.orbitlist = [];  // pieces of the current section
        this.wholelist = [];  // pieces of the whole track
        this.grpline = [];
        this.histline = [];
        this.schline = [];
        this.grplist = null;
        this.gridlist = null;
    }

    OrbitGrpList.prototype.RemoveLineList = function () {
        RemoveLines(this.histline);
        RemoveLines(this.schline);
    };

    OrbitGrpList.prototype.CreateLine = function () {
        if (!g_map) {
            return;
        }
        g_lastJpgNum = -1;
        this.grplist = null;
        if (!g_script) {
            return;
        }
        var self = this;
        Call('JS2C_GetGPSData', [], function (arr) {
            if (!g_map) {
                return;
            }
            self.grplist = new PointList(arr);
            if (self.grplist.points.length > 0) {
                self.wholelist = GetOrbitGroup(self.grplist);
            }
            RemoveLines(self.grpline);
            for (var i = 0; i < self.wholelist.length; ++i) {
                var g = self.wholelist[i];
                DrawGridLine(self.grplist, g.start, g.end + 1, '#FF0000', 0.5, 1, self.grpline);
            }
        });
    };

    OrbitGrpList.prototype.CreateGridLine = function (n) {
        if (!g_map) {
            return;
        }
        g_lastJpgNum = -1;
        this.gridlist = null;
        if (!g_script) {
            return;
        }
        var self = this;
        Call('JS2C_GetGridData', [0], function (arr) {
            if (!g_map) {
                return;
            }
            self.gridlist = new PointList(arr);
            if (self.gridlist.points.length > 0) {
                self.orbitlist = GetOrbitGroup(self.gridlist);
            } else {
                self.orbitlist = [];
            }
            self.MoveMarker();
        });
    };

    // The index of the section sample the marker sits on: the last sample
    // whose position number is below the current frame (the first sample when
    // none is), or -1 when the host has no position.
    OrbitGrpList.prototype.IndexFor = function (num) {
        var nums = this.gridlist ? this.gridlist.JpgNumList : [];
        var i = 0;
        while (i < nums.length && !(num <= nums[i])) {
            ++i;
        }
        if (i > 0) {
            i -= 1;
        }
        return Math.min(i, nums.length - 1);
    };

    OrbitGrpList.prototype.GetIndex = function (done) {
        var self = this;
        Call('JS2C_GetRelJpgNum', [], function (text) {
            var num = parseInt(text, 10);
            if (isNaN(num) || num === -1) {
                done(-1);
                return;
            }
            g_lastJpgNum = num;
            done(self.IndexFor(num));
        });
    };

    OrbitGrpList.prototype.MoveMarker = function () {
        if (!g_map) {
            return;
        }
        var self = this;
        this.GetIndex(function (index) {
            if (index < 0 || !g_map) {
                return;
            }
            self.RemoveLineList();
            var list = self.gridlist;
            for (var i = 0; i < self.orbitlist.length; ++i) {
                var g = self.orbitlist[i];
                if (g.end <= index) {
                    DrawGridLine(list, g.start, g.end + 1, '#0000FF', 1.0, 2, self.histline);
                } else if (g.start < index) {
                    DrawGridLine(list, g.start, index + 1, '#0000FF', 1.0, 2, self.histline);
                    DrawGridLine(list, index, g.end + 1, '#FF0000', 0.9, 2, self.schline);
                } else {
                    DrawGridLine(list, g.start, g.end + 1, '#FF0000', 0.9, 2, self.schline);
                }
            }
            var pos = list && list.points[index] ? list.points[index] : [g_newlat, g_newlng];
            g_map.panTo(pos);
            if (g_marker) {
                g_map.removeLayer(g_marker);
            }
            g_marker = env.L.marker(pos, { title: g_title, zIndexOffset: 1000 });
            g_marker.addTo(g_map);
        });
    };

    // Hover text of the position marker (the recording's name).
    OrbitGrpList.prototype.SetTitle = function (text) {
        g_title = String(text);
        if (g_marker && g_marker.options) {
            g_marker.options.title = g_title;
            var el = g_marker.getElement ? g_marker.getElement() : null;
            if (el) {
                el.title = g_title;
            }
        }
    };

    // What the page shows, for the host's checks: the position marker, its
    // hover text, the section's size, the event markers and the tile layer.
    OrbitGrpList.prototype.Probe = function () {
        var at = g_marker ? g_marker.getLatLng() : null;
        return {
            marker: at ? [at.lat, at.lng] : null,
            title: g_title,
            sectionPoints: this.gridlist ? this.gridlist.points.length : 0,
            trackPoints: this.grplist ? this.grplist.points.length : 0,
            events: cplist.markers.length,
            tiles: g_tilesShown
        };
    };

    // ---- event markers ----------------------------------------------------

    function CrashPoint(marker, icolor, levelx, levely, levelz, ifile, igrid, ipos, lat, lng,
                        valid, speed, direction) {
        this.marker = marker;
        this.icolor = icolor;
        this.lat = lat;
        this.lng = lng;
        this.valid = valid;
        this.speed = speed;
        this.direction = direction;
        this.levelx = levelx;
        this.levely = levely;
        this.levelz = levelz;
        this.ifile = ifile;
        this.igrid = igrid;
        this.ipos = ipos;
    }

    function CpList() {
        this.markers = [];
    }

    CpList.prototype.ClearCrashPos = function () {
        for (var i = 0; i < this.markers.length; ++i) {
            if (g_map) {
                g_map.removeLayer(this.markers[i].marker);
            }
        }
        this.markers = [];
    };

    CpList.prototype.AddCrashPos = function (icolor, levelx, levely, levelz, ifile, igrid, ipos,
                                             lat, lng, valid, speed, direction) {
        if (!g_map) {
            return;
        }
        var icons = Icons();
        var url = icons.iconurl[icolor] || icons.iconurl[0];
        var icon = env.L.icon({
            iconUrl: url,
            iconSize: [32, 32],
            iconAnchor: [16, 32],
            shadowUrl: icons.shadow,
            shadowSize: [49, 32],
            shadowAnchor: [16, 32]
        });
        var marker = env.L.marker([lat, lng], { icon: icon, title: icons.names ? icons.names[icolor] || '' : '' });
        var cp = new CrashPoint(marker, icolor, levelx, levely, levelz, ifile, igrid, ipos, lat, lng,
                                valid, speed, direction);
        this.markers.push(cp);
        var self = this;
        marker.on('click', function () {
            for (var i = 0; i < self.markers.length; ++i) {
                if (self.markers[i].marker === marker) {
                    self.SetCrashPos(self.markers[i]);
                    return;
                }
            }
        });
        marker.addTo(g_map);
    };

    CpList.prototype.SetCrashPos = function (cp) {
        Call('JS2C_OnClickCrashPoint',
             [cp.ifile, cp.igrid, cp.ipos, cp.valid, cp.lat, cp.lng, cp.speed, cp.direction], null);
        if (cp.lat >= 0 && cp.lng >= 0) {
            ConnectTest(function (ready) {
                if (ready) {
                    orbitgrplist.MoveMarker();
                }
            });
        }
    };

    var orbitgrplist = new OrbitGrpList();
    var cplist = new CpList();

    // ---- map creation and connection test ---------------------------------

    function ShowTiles(online) {
        if (!g_map || !g_tiles || online === g_tilesShown) {
            return;
        }
        if (online) {
            g_tiles.addTo(g_map);
        } else {
            g_map.removeLayer(g_tiles);
        }
        g_tilesShown = online;
    }

    function LoadScript() {
        if (g_script && g_script.parentNode) {
            g_script.parentNode.removeChild(g_script);
        }
        g_script = null;
        g_isStartInitConnect = true;
        Call('JS2C_GetMapURL', [], function (url) {
            var s = document.createElement('script');
            s.type = 'text/javascript';
            s.onload = function () {
                loadLibs();
            };
            s.onerror = function () {
                // The next test loads it again.
                g_isStartInitConnect = false;
                g_script = null;
            };
            s.src = String(url || '');
            g_script = s;
            document.body.appendChild(s);
        });
    }

    // Asks the host whether the tiles can be reached, starts loading the map
    // library when no map exists yet, shows or hides the tile layer, and
    // answers whether the map exists.
    function ConnectTest(done) {
        Call('JS2C_ConnectTest', [], function (reachable) {
            if (!g_isInitConnect && !g_isStartInitConnect) {
                LoadScript();
            }
            ShowTiles(reachable === true);
            done(g_isInitConnect);
        });
    }

    function loadLibs() {
        if (g_isInitConnect || !env.L) {
            return;
        }
        env.onerror = function () {
            return true; // script errors of the page stay silent
        };
        var L = env.L;
        if (L.Icon && L.Icon.Default) {
            L.Icon.Default.imagePath = 'qrc:/map/leaflet/images/';
        }
        g_map = L.map('map_canvas', {
            center: [0, 0],
            zoom: 16,
            zoomControl: true,
            attributionControl: false
        });
        g_map.createPane('trackPane').style.zIndex = 410;
        g_map.createPane('sectionPane').style.zIndex = 420;
        L.control.scale({ imperial: false }).addTo(g_map);
        L.control.attribution({ prefix: false }).addTo(g_map);
        g_isStartInitConnect = false;
        Call('JS2C_GetTileURL', [], function (tiles) {
            var t = tiles || {};
            if (typeof t.url === 'string' && t.url.length > 0) {
                g_tiles = L.tileLayer(t.url, {
                    maxZoom: 19,
                    attribution: String(t.attribution || ''),
                    crossOrigin: false
                });
            }
            g_marker = L.marker([0, 0]);
            g_marker.addTo(g_map);
            g_isInitConnect = true;
            Call('JS2C_OnInitHtml', [], null);
        });
    }

    // ---- refresh ----------------------------------------------------------

    function Input(id) {
        return document.getElementById(id);
    }

    // The host's periodic answer to JS2C_SetSend: the position and the play
    // state for the hidden inputs.
    function OnWebMessage(data) {
        if (!data || data.val_command !== 'update') {
            return;
        }
        Input('map_lat').value = String(data.map_lat);
        Input('map_lng').value = String(data.map_lng);
        Input('map_status').value = String(data.map_status);
    }

    function Finish() {
        Call('JS2C_SetSend', [], function (message) {
            OnWebMessage(message);
            env.setTimeout(show, kRefreshMs);
        });
    }

    function show() {
        g_newlat = parseFloat(Input('map_lat').value);
        g_newlng = parseFloat(Input('map_lng').value);
        if (g_newlat < 1000.0 && g_newlng < 1000.0) {
            ConnectTest(function (ready) {
                if (ready) {
                    var status = String(Input('map_status').value).toLowerCase();
                    if (status !== 'pause' && status !== 'stop' &&
                        ((g_newlng !== 0 && g_newlat !== 0) || g_lastJpgNum === -1)) {
                        orbitgrplist.MoveMarker();
                    }
                }
                Finish();
            });
            return;
        }
        if (!g_isInit) {
            g_isInit = true;
            ConnectTest(function () {
                Finish();
            });
            return;
        }
        Finish();
    }

    // Starts the page once the host object is known.
    function Start(sample) {
        host = sample;
        g_lastJpgNum = -1;
        show();
    }

    function initialize() {
        if (env.QWebChannel && env.qt && env.qt.webChannelTransport) {
            new env.QWebChannel(env.qt.webChannelTransport, function (channel) {
                Start(channel.objects.sample);
            });
        }
    }

    return {
        initialize: initialize,
        loadLibs: loadLibs,
        cplist: cplist,
        orbitgrplist: orbitgrplist,
        // For tests: start with a given host, and the pure helpers.
        Start: Start,
        PointList: PointList,
        GetOrbitGroup: GetOrbitGroup,
        OnWebMessage: OnWebMessage,
        state: function () {
            return {
                lastJpgNum: g_lastJpgNum,
                mapCreated: g_isInitConnect,
                loading: g_isStartInitConnect,
                tilesShown: g_tilesShown,
                map: g_map,
                marker: g_marker
            };
        }
    };
});
