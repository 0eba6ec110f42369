// The page's query string as the program's command line: each parameter is an
// option, its value (if any) the option's argument, in the order given.
//   ?window&fps=30&show-fps  ->  --window --fps 30 --show-fps
// Names and values are percent-decoded; "+" is a space. An empty parameter
// (as in "?&window") is skipped; "?=5" has no name and is passed as "-", which
// is no option (a bare "--" would end the options instead).
'use strict';

function queryArguments(search) {
    var text = search.charAt(0) === '?' ? search.slice(1) : search;
    var words = [];
    if (text === '') {
        return words;
    }
    text.split('&').forEach(function(parameter) {
        if (parameter === '') {
            return;
        }
        var equals = parameter.indexOf('=');
        var name = equals < 0 ? parameter : parameter.slice(0, equals);
        words.push(name === '' ? '-' : '--' + decodeQueryPart(name));
        if (equals >= 0) {
            words.push(decodeQueryPart(parameter.slice(equals + 1)));
        }
    });
    return words;
}

// A malformed escape ("%zz") stays as it is written.
function decodeQueryPart(part) {
    var spaced = part.replace(/\+/g, ' ');
    try {
        return decodeURIComponent(spaced);
    } catch (error) {
        return spaced;
    }
}

if (typeof module !== 'undefined') {
    module.exports = {queryArguments: queryArguments};
}
