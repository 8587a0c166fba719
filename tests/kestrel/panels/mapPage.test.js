// The map page's logic against a small fake of the map library and of the
// host object. The fake host answers through a queue, as the web channel
// does, so the tests also see that effects happen in the order of the calls.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const pageDir = path.join(__dirname, '..', '..', '..', 'Kestrel', 'resources', 'map');
const MapPage = require(path.join(pageDir, 'mapPage.js'));
const Icons = require(path.join(pageDir, 'mapIcons.js'));

// ---- fakes ------------------------------------------------------------------

function FakeLeaflet() {
    class Layer {
        constructor(kind, data, options) {
            this.kind = kind;
            this.data = data;
            this.options = options || {};
            this.handlers = {};
        }
        addTo(map) {
            map.layers.add(this);
            return this;
        }
        on(name, fn) {
            this.handlers[name] = fn;
            return this;
        }
        fire(name) {
            this.handlers[name]();
        }
        getLatLng() {
            return { lat: this.data[0], lng: this.data[1] };
        }
    }
    class FakeMap {
        constructor(id, options) {
            this.id = id;
            this.options = options;
            this.layers = new Set();
            this.center = options.center;
            this.panes = {};
        }
        removeLayer(layer) {
            this.layers.delete(layer);
        }
        panTo(p) {
            this.center = p;
        }
        createPane(name) {
            this.panes[name] = { style: {} };
            return this.panes[name];
        }
        of(kind) {
            return [...this.layers].filter((l) => l.kind === kind);
        }
    }
    const control = () => ({ addTo() {} });
    return {
        map: (id, options) => new FakeMap(id, options),
        polyline: (points, options) => new Layer('polyline', points, options),
        marker: (pos, options) => new Layer('marker', pos, options),
        tileLayer: (url, options) => new Layer('tiles', url, options),
        icon: (options) => ({ options }),
        control: { scale: control, attribution: control },
        Icon: { Default: {} },
    };
}

// A host whose methods answer through a queue; `flush` delivers the answers
// (and the calls they lead to) in order.
function FakeHost() {
    const host = {
        calls: [],
        queue: [],
        reachable: true,
        gps: [],
        grid: [],
        frame: '0',
        message: { val_command: 'update', map_lat: '0.000000', map_lng: '0.000000', map_status: '', val_end: '' },
        flush() {
            while (this.queue.length > 0) {
                this.queue.shift()();
            }
        },
        named(name) {
            return this.calls.filter((c) => c.name === name);
        },
    };
    const answers = {
        JS2C_ConnectTest: () => host.reachable,
        JS2C_GetMapURL: () => 'qrc:/map/leaflet/leaflet.js',
        JS2C_GetTileURL: () => ({ url: 'http://127.0.0.1:1/{z}/{x}/{y}.png', attribution: 'test' }),
        JS2C_OnInitHtml: () => undefined,
        JS2C_GetGPSData: () => host.gps,
        JS2C_GetGridData: () => host.grid,
        JS2C_GetRelJpgNum: () => host.frame,
        JS2C_OnClickCrashPoint: () => undefined,
        JS2C_SetSend: () => host.message,
    };
    for (const name of Object.keys(answers)) {
        host[name] = (...args) => {
            const done = args.pop();
            host.calls.push({ name, args });
            host.queue.push(() => done(answers[name]()));
        };
    }
    return host;
}

function FakeDocument() {
    const inputs = {
        map_lat: { value: '' },
        map_lng: { value: '' },
        map_status: { value: 'ready' },
    };
    const doc = {
        scripts: [],
        getElementById: (id) => inputs[id],
        createElement: () => ({ parentNode: null }),
        body: {
            appendChild(s) {
                s.parentNode = this;
                doc.scripts.push(s);
            },
            removeChild(s) {
                s.parentNode = null;
            },
        },
        inputs,
    };
    return doc;
}

// The track array of the host: (lat, lng, number) triples and their count.
function TrackArray(points) {
    const a = [];
    for (const [lat, lng, num] of points) {
        a.push(lat, lng, num);
    }
    a.push(a.length);
    return a;
}

// A page brought up to a created map (the library "loaded" from the script
// element the page added).
function ReadyPage({ reachable = true } = {}) {
    const host = FakeHost();
    host.reachable = reachable;
    const timers = [];
    const env = { document: FakeDocument(), setTimeout: (fn) => timers.push(fn), BrivonaMapIcons: Icons };
    const page = MapPage(env);
    page.Start(host);
    host.flush();
    assert.equal(env.document.scripts.length, 1, 'the page asks for the map library');
    assert.equal(env.document.scripts[0].src, 'qrc:/map/leaflet/leaflet.js');
    env.L = FakeLeaflet();
    env.document.scripts[0].onload();
    host.flush();
    const map = page.state().map;
    // The next refresh, as the timer would run it.
    const refresh = () => {
        const fn = timers.shift();
        fn();
        host.flush();
    };
    return { host, env, page, map, refresh, timers };
}

function Lines(map, color) {
    return map.of('polyline').filter((l) => l.options.color === color);
}

function PositionMarker(map) {
    return map.of('marker').find((m) => !m.options.icon);
}

// ---- tests ------------------------------------------------------------------

test('the page creates the map from the bundled library and reports ready once', () => {
    const { host, page, map } = ReadyPage();
    assert.ok(page.state().mapCreated);
    assert.deepEqual(map.options.center, [0, 0]);
    assert.equal(map.options.zoom, 16);
    assert.equal(host.named('JS2C_OnInitHtml').length, 1);
    assert.equal(host.named('JS2C_GetMapURL').length, 1);
});

test('without tiles the map still exists and draws; the tile layer follows the test', () => {
    const r = ReadyPage({ reachable: false });
    assert.ok(r.page.state().mapCreated, 'offline the map is still created');
    assert.equal(r.map.of('tiles').length, 0);

    r.host.grid = TrackArray([[35, 139, 0], [35.0001, 139, 3], [35.0002, 139, 6]]);
    r.page.orbitgrplist.CreateGridLine(0);
    r.host.flush();
    assert.equal(r.map.of('polyline').length, 1, 'the section is drawn offline');

    r.host.reachable = true;
    r.refresh();
    assert.equal(r.map.of('tiles').length, 1, 'tiles come back with the network');
    r.host.reachable = false;
    r.refresh();
    assert.equal(r.map.of('tiles').length, 0);
    assert.ok(r.page.state().mapCreated, 'losing the network keeps the map');
    assert.equal(r.host.named('JS2C_GetMapURL').length, 1, 'the library is loaded only once');
});

test('the track splits where two samples lie farther apart than about 150 m', () => {
    const cases = [
        { name: '0.002 degrees of latitude', pts: [[35, 139], [35.0005, 139], [35.0025, 139], [35.003, 139]], pieces: [[0, 1], [2, 3]] },
        { name: 'steps below the limit', pts: [[35, 139], [35.001, 139], [35.002, 139]], pieces: [[0, 2]] },
        // 0.0025 degrees of longitude at 60 degrees north is 0.00125 scaled.
        { name: 'longitude scaled by latitude', pts: [[60, 10], [60, 10.0025]], pieces: [[0, 1]] },
        { name: 'the same step at the equator', pts: [[0, 10], [0, 10.0025]], pieces: [[0, 0], [1, 1]] },
        { name: 'a single point', pts: [[35, 139]], pieces: [[0, 0]] },
        { name: 'no points', pts: [], pieces: [] },
    ];
    const { page } = ReadyPage();
    for (const c of cases) {
        const list = new page.PointList(TrackArray(c.pts.map((p, i) => [p[0], p[1], i])));
        const got = page.GetOrbitGroup(list).map((g) => [g.start, g.end]);
        assert.deepEqual(got, c.pieces, c.name);
    }
});

test('the whole track is drawn per piece, and no line joins two pieces', () => {
    const { host, page, map } = ReadyPage();
    host.gps = TrackArray([[35, 139, 0], [35.0005, 139, 100], [35.0025, 139, 200], [35.003, 139, 300]]);
    page.orbitgrplist.CreateLine();
    host.flush();
    const lines = Lines(map, '#FF0000');
    assert.equal(lines.length, 2);
    assert.deepEqual(lines[0].data, [[35, 139], [35.0005, 139]]);
    assert.deepEqual(lines[1].data, [[35.0025, 139], [35.003, 139]]);
    assert.equal(lines[0].options.opacity, 0.5);
    assert.equal(lines[0].options.weight, 3);
    assert.equal(lines[0].options.interactive, false);

    // Track arrays of length <= 1, or none at all, draw nothing.
    for (const empty of [[0], [], null]) {
        host.gps = empty;
        page.orbitgrplist.CreateLine();
        host.flush();
        assert.equal(Lines(map, '#FF0000').length, 0, JSON.stringify(empty));
    }
});

test('the marker sits on the last sample whose number is below the current frame', () => {
    const { host, page, map } = ReadyPage();
    host.grid = TrackArray([[35, 139, 0], [35.0001, 139, 10], [35.0002, 139, 20]]);
    const cases = [
        { frame: '15', index: 1 },
        { frame: '0', index: 0 },
        { frame: '10', index: 0 },
        { frame: '20', index: 1 },
        { frame: '25', index: 2 },
    ];
    page.orbitgrplist.CreateGridLine(0);
    host.flush();
    const points = page.orbitgrplist.gridlist.points;
    for (const c of cases) {
        host.frame = c.frame;
        page.orbitgrplist.MoveMarker();
        host.flush();
        assert.deepEqual(PositionMarker(map).data, points[c.index], `frame ${c.frame}`);
        assert.deepEqual(map.center, points[c.index]);
        assert.equal(page.state().lastJpgNum, Number(c.frame));
    }
    // -1: no position; lines and marker stay as they were.
    const before = PositionMarker(map);
    host.frame = '-1';
    page.orbitgrplist.MoveMarker();
    host.flush();
    assert.equal(PositionMarker(map), before);
});

test('the section is blue up to the marker and red after it, split pieces alike', () => {
    const { host, page, map } = ReadyPage();
    // Two pieces: samples 0..2 and 3..5 (a 0.002-degree gap between 2 and 3).
    const pts = [[35, 139], [35.0001, 139], [35.0002, 139], [35.0022, 139], [35.0023, 139], [35.0024, 139]];
    host.grid = TrackArray(pts.map((p, i) => [p[0], p[1], i * 3]));
    host.frame = '10'; // index 3: the first piece lies behind
    page.orbitgrplist.CreateGridLine(4);
    host.flush();
    assert.deepEqual(Lines(map, '#0000FF').map((l) => l.data), [pts.slice(0, 3)]);
    assert.deepEqual(Lines(map, '#FF0000').map((l) => l.data), [pts.slice(3)]);
    assert.equal(Lines(map, '#0000FF')[0].options.opacity, 1.0);
    assert.equal(Lines(map, '#FF0000')[0].options.opacity, 0.9);

    host.frame = '13'; // index 4: inside the second piece, split at the marker
    page.orbitgrplist.MoveMarker();
    host.flush();
    assert.deepEqual(Lines(map, '#0000FF').map((l) => l.data), [pts.slice(0, 3), pts.slice(3, 5)]);
    assert.deepEqual(Lines(map, '#FF0000').map((l) => l.data), [pts.slice(4)]);
    assert.equal(map.of('marker').filter((m) => !m.options.icon).length, 1, 'one position marker');

    page.orbitgrplist.RemoveLineList();
    assert.equal(map.of('polyline').length, 0);
});

test('the refresh moves the marker only while playing and with a position', () => {
    const cases = [
        { status: '', lat: '35.000100', lng: '139.000000', moves: true },
        { status: 'pause', lat: '35.000100', lng: '139.000000', moves: false },
        { status: 'PAUSE', lat: '35.000100', lng: '139.000000', moves: false },
        { status: 'stop', lat: '35.000100', lng: '139.000000', moves: false },
        // (0, 0) once a position number has been seen: no move.
        { status: '', lat: '0.000000', lng: '0.000000', moves: false },
    ];
    for (const c of cases) {
        const r = ReadyPage();
        r.host.grid = TrackArray([[35, 139, 0], [35.0001, 139, 10]]);
        r.page.orbitgrplist.CreateGridLine(0);
        r.host.flush();
        assert.notEqual(r.page.state().lastJpgNum, -1);
        r.host.message = { val_command: 'update', map_lat: c.lat, map_lng: c.lng, map_status: c.status, val_end: '' };
        r.refresh(); // copies the message into the inputs
        const asked = r.host.named('JS2C_GetRelJpgNum').length;
        r.refresh(); // acts on them
        assert.equal(r.host.named('JS2C_GetRelJpgNum').length > asked, c.moves, JSON.stringify(c));
    }
});

test('(0, 0) still moves the marker before any position number was seen', () => {
    const r = ReadyPage(); // the start has put "0.000000" into both inputs
    assert.equal(r.env.document.inputs.map_lat.value, '0.000000');
    assert.equal(r.host.named('JS2C_GetRelJpgNum').length, 0);
    r.refresh();
    assert.equal(r.host.named('JS2C_GetRelJpgNum').length, 1);
    r.refresh(); // now a number has been seen: (0, 0) no longer moves it
    assert.equal(r.host.named('JS2C_GetRelJpgNum').length, 1);
});

test('event markers: pin and shadow of the kind, click reports and redraws', () => {
    const { host, page, map } = ReadyPage();
    host.grid = TrackArray([[35, 139, 0], [35.0001, 139, 10]]);
    page.orbitgrplist.CreateGridLine(0);
    host.flush();

    page.cplist.AddCrashPos(8, 0.1, 0.2, 0.3, 0, 4, 150, 35.00005, 139.00001, 1, 42.5, 0);
    page.cplist.AddCrashPos(12, 0.4, 0.5, 0.6, 0, 4, 30, -33.9, 151.2, 1, 10, 0);
    const pins = map.of('marker').filter((m) => m.options.icon);
    assert.equal(pins.length, 2);
    const icon = pins[0].options.icon.options;
    assert.equal(icon.iconUrl, Icons.iconurl[8]);
    assert.deepEqual(icon.iconSize, [32, 32]);
    assert.deepEqual(icon.iconAnchor, [16, 32]);
    assert.equal(icon.shadowUrl, Icons.shadow);
    assert.deepEqual(icon.shadowSize, [49, 32]);
    assert.deepEqual(pins[0].data, [35.00005, 139.00001]);

    const asked = host.named('JS2C_GetRelJpgNum').length;
    pins[0].fire('click');
    host.flush();
    assert.deepEqual(host.named('JS2C_OnClickCrashPoint').pop().args, [0, 4, 150, 1, 35.00005, 139.00001, 42.5, 0]);
    assert.ok(host.named('JS2C_GetRelJpgNum').length > asked, 'a click redraws the marker');

    // A negative latitude reports the click without a redraw.
    const asked2 = host.named('JS2C_GetRelJpgNum').length;
    pins[1].fire('click');
    host.flush();
    assert.equal(host.named('JS2C_OnClickCrashPoint').pop().args[2], 30);
    assert.equal(host.named('JS2C_GetRelJpgNum').length, asked2);

    page.cplist.ClearCrashPos();
    assert.equal(map.of('marker').filter((m) => m.options.icon).length, 0);
    assert.equal(page.cplist.markers.length, 0);
});

test('statements before the map exists do nothing', () => {
    const host = FakeHost();
    const env = { document: FakeDocument(), setTimeout() {}, BrivonaMapIcons: Icons };
    const page = MapPage(env);
    page.Start(host);
    page.cplist.AddCrashPos(0, 0, 0, 0, 0, 0, 0, 35, 139, 1, 0, 0);
    page.orbitgrplist.CreateLine();
    page.orbitgrplist.CreateGridLine(0);
    page.orbitgrplist.MoveMarker();
    host.flush();
    assert.equal(page.cplist.markers.length, 0);
    assert.equal(host.named('JS2C_GetGPSData').length, 0);
    assert.equal(host.named('JS2C_GetGridData').length, 0);
});

test('a reloaded page reports ready again, so the host feeds it again', () => {
    const first = ReadyPage();
    const second = ReadyPage();
    assert.equal(first.host.named('JS2C_OnInitHtml').length, 1);
    assert.equal(second.host.named('JS2C_OnInitHtml').length, 1);
    // The ready report comes after the map exists, so statements sent in
    // answer to it draw.
    second.host.gps = TrackArray([[35, 139, 0], [35.0001, 139, 100]]);
    second.page.orbitgrplist.CreateLine();
    second.host.flush();
    assert.equal(second.map.of('polyline').length, 1);
});

test('only the host\'s "update" message changes the hidden inputs', () => {
    const r = ReadyPage();
    r.env.document.inputs.map_status.value = 'ready';
    r.page.OnWebMessage({ val_command: 'other', map_lat: '1', map_lng: '2', map_status: 'x' });
    r.page.OnWebMessage(null);
    assert.equal(r.env.document.inputs.map_status.value, 'ready');
    r.page.OnWebMessage({ val_command: 'update', map_lat: '35.5', map_lng: '139.5', map_status: 'pause' });
    assert.equal(r.env.document.inputs.map_lat.value, '35.5');
    assert.equal(r.env.document.inputs.map_status.value, 'pause');
});

test('the icon table: fourteen pins, impact kinds share one, letters as listed', () => {
    assert.equal(Icons.iconurl.length, 14);
    for (let i = 1; i <= 4; ++i) {
        assert.equal(Icons.iconurl[i], Icons.iconurl[0]);
    }
    assert.deepEqual(Icons.letters, ['G', 'G', 'G', 'G', 'G', 'M', 'E', 'P', 'S', 'O', 'R', 'H', 'AC', 'BK']);
    const svg = (url) => Buffer.from(url.split(',')[1], 'base64').toString('utf8');
    assert.match(svg(Icons.iconurl[12]), /width="32" height="32"[\s\S]*>AC<\/text>/);
    assert.match(svg(Icons.shadow), /width="49" height="32"/);
    assert.equal(new Set(Icons.iconurl.slice(4)).size, 10, 'every other kind has its own pin');
});
