// Stand-in until the saturation pane is built.
const SAT = [{ name: 'Soft', desc: 'Gentle rounding. Warms and thickens without bite.' }];
