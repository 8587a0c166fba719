// The event marker pictures: 32 x 32 map pins bearing the letter of the event
// kind, and one 49 x 32 shadow shared by all of them. They are drawn here as
// SVG and handed to the map as data addresses, so the page needs no image
// files and loads nothing from outside.
(function (root, factory) {
    'use strict';
    var icons = factory();
    if (typeof module === 'object' && module.exports) {
        module.exports = icons;
    } else {
        root.BrivonaMapIcons = icons;
    }
})(this, function () {
    'use strict';

    // Icon number -> [letter, pin colour, kind name]. Numbers 0 to 4 (the
    // impact kinds) share one picture.
    var kinds = [
        ['G', '#d7263d', '急加速'],
        ['G', '#d7263d', '急ブレーキ'],
        ['G', '#d7263d', '急ハンドル'],
        ['G', '#d7263d', '急下降'],
        ['G', '#d7263d', '急上昇'],
        ['M', '#1b6ac9', 'マニュアル録画'],
        ['E', '#8e1b1b', '緊急録画停止'],
        ['P', '#6a3fb5', '駐車監視'],
        ['S', '#e07b00', '速度超過'],
        ['O', '#2f7d32', 'オービス'],
        ['R', '#00838f', 'レーダー'],
        ['H', '#c2185b', 'ドライブサポート　急ハンドル'],
        ['AC', '#5d4037', 'ドライブサポート　急加速'],
        ['BK', '#37474f', 'ドライブサポート　急ブレーキ']
    ];

    function DataUrl(svg) {
        return 'data:image/svg+xml;base64,' + Base64(svg);
    }

    // btoa is not in every runtime that loads this file; the pictures are ASCII.
    function Base64(text) {
        var table = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
        var out = '';
        for (var i = 0; i < text.length; i += 3) {
            var a = text.charCodeAt(i);
            var b = i + 1 < text.length ? text.charCodeAt(i + 1) : NaN;
            var c = i + 2 < text.length ? text.charCodeAt(i + 2) : NaN;
            var n = (a << 16) | ((isNaN(b) ? 0 : b) << 8) | (isNaN(c) ? 0 : c);
            out += table.charAt((n >> 18) & 63) + table.charAt((n >> 12) & 63);
            out += isNaN(b) ? '=' : table.charAt((n >> 6) & 63);
            out += isNaN(c) ? '=' : table.charAt(n & 63);
        }
        return out;
    }

    function Pin(letter, color) {
        var size = letter.length > 1 ? 10 : 13;
        return '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">' +
            '<path d="M16 31 C16 31 5 19 5 12 A11 11 0 0 1 27 12 C27 19 16 31 16 31 Z" fill="' +
            color + '" stroke="#ffffff" stroke-width="1.5"/>' +
            '<circle cx="16" cy="12" r="7.5" fill="#ffffff"/>' +
            '<text x="16" y="' + (12 + size * 0.36) + '" font-family="sans-serif" font-weight="bold" ' +
            'font-size="' + size + '" text-anchor="middle" fill="' + color + '">' + letter + '</text>' +
            '</svg>';
    }

    var shadow = '<svg xmlns="http://www.w3.org/2000/svg" width="49" height="32" viewBox="0 0 49 32">' +
        '<ellipse cx="26" cy="26" rx="16" ry="5" transform="skewX(-35) translate(18 0)" ' +
        'fill="#000000" fill-opacity="0.28"/></svg>';

    var iconurl = [];
    var letters = [];
    var names = [];
    for (var i = 0; i < kinds.length; ++i) {
        iconurl.push(DataUrl(Pin(kinds[i][0], kinds[i][1])));
        letters.push(kinds[i][0]);
        names.push(kinds[i][2]);
    }
    return { iconurl: iconurl, shadow: DataUrl(shadow), letters: letters, names: names };
});
