// Stand-in until the filter pane is built.
const EQ = [{ f: 'fltHp', g: null, s: 'fltHpS', w: null }, { f: 'fltMF', g: 'fltMG', s: null, w: 'fltMQ' },
            { f: 'fltLp', g: null, s: 'fltLpS', w: null }];
function drawFlt() {}
