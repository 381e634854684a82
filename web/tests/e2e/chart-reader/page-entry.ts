// What the real window runs: the grid half of reading a chart picture.
export { readGrid } from '../../chart-pictures/read-grid';
