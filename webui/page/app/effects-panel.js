// Stand-in until the effects panel is built.
const FX = [{ on: 'dlyOn' }, { on: 'revOn' }, { on: 'satOn' }, { on: 'fltOn' }];
function renderFxList() {}
