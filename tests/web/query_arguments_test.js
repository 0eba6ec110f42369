// The page's query string as the program's command line
// (src/winapi/web/page/query_arguments.js), case by case.
// Usage: node query_arguments_test.js path/to/query_arguments.js
'use strict';

const {queryArguments} = require(require('path').resolve(process.argv[2]));

const cases = [
    ['', []],
    ['?', []],
    ['?window', ['--window']],
    ['?window&fps=30&show-fps', ['--window', '--fps', '30', '--show-fps']],
    ['window&fps=30', ['--window', '--fps', '30']], // without the question mark
    ['?fps=', ['--fps', '']],                        // an empty value is still a value
    ['?&window&&help&', ['--window', '--help']],     // empty parameters skipped
    ['?name=a%20b+c', ['--name', 'a b c']],          // percent escapes and + decoded
    ['?x=1%3D2&y=%26', ['--x', '1=2', '--y', '&']],  // only the first = splits
    ['?bad=%zz', ['--bad', '%zz']],                  // a malformed escape kept
    ['?version&version', ['--version', '--version']],
    ['?=5&window', ['-', '5', '--window']],         // no name: no option, not the end of them
];

let failed = 0;
for (const [search, expected] of cases) {
    const got = queryArguments(search);
    if (JSON.stringify(got) !== JSON.stringify(expected)) {
        console.log('FAIL ' + JSON.stringify(search) + ': ' + JSON.stringify(got) + ', expected ' +
                    JSON.stringify(expected));
        failed += 1;
    }
}
console.log((cases.length - failed) + ' of ' + cases.length + ' cases pass');
process.exit(failed ? 1 : 0);
